// The object's fields from the values an ID3 tag holds, for the readers of
// formats whose text lives in ID3 tags (an ID3v1 tag at the end of a file,
// an ID3v2 tag in a chunk).
#pragma once

#include "audioinfo/audio_state.h"
#include "formats/tags/id3_values.h"

namespace audioinfo {

// Every descriptive field from the values: texts, year, track, the genre's
// text and its number (12 for one outside the table).
void SetStateFromId3Values(AudioState& state, const Id3Values& values);

}  // namespace audioinfo

namespace audioinfo {

// The values a tag is to hold after a save when the fields were read from
// several places: the tag's own values, with each field the host changed
// since the read (`read` differs from `now`) taken from `now`.
Id3Values ChangedOnto(const Id3Values& own, const Id3Values& read, const Id3Values& now);

}  // namespace audioinfo

namespace audioinfo {

struct SaveEdits;

// The values a tag is to hold after a save: its own values, with each field
// in the save's edits taken from the state's values `now`.
Id3Values EditedOnto(const Id3Values& own, const Id3Values& now, const SaveEdits& edits);

}  // namespace audioinfo

namespace audioinfo {

struct Id3v2NativeTags;

// Readers of ID3v2 tags in a chunk: the tag's entries and pictures are the
// file's tag; `base` is where the bytes the tag was read from begin in the
// file (the pictures' offsets are in them).
void SetId3v2TagModel(AudioState& state, Id3v2NativeTags native, std::int64_t base);

}  // namespace audioinfo
