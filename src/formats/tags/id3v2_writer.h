// The ID3v2 tag a save writes: every frame of the old tag carried over, and
// only the frames of the fields whose values changed replaced; the tag keeps
// its version (ID3v2.3 or 2.4).
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "formats/tags/id3_values.h"
#include "formats/tags/id3v2_fields.h"
#include "formats/tags/id3v2_frame.h"

namespace audioinfo {

// The fields a save may rewrite, by Id3Field.
using Id3FieldSet = std::bitset<kId3FieldCount>;
inline Id3FieldSet AllId3Fields() { return Id3FieldSet().set(); }

// The fields among `edited` whose value differs from what the tags read as.
Id3FieldSet ChangedId3Fields(const Id3Values& was, const Id3Values& now, const Id3FieldSet& edited);

// The version a save of the tags writes: that of the tags when they all have
// ID3v2.3's or all ID3v2.4's; ID3v2.3 for ID3v2.2 tags (converted when a
// change must be written), mixed versions and new tags.
int Id3v2VersionToWrite(const std::vector<Id3v2Tag>& old);

struct Id3v2BuildOptions {
  Id3FieldSet edited = AllId3Fields();  // the fields the save may rewrite
  int version = 3;                      // 3 or 4: the tag's version
};

// The frames of the new tag, without its header. `old` holds the tags at the
// start of the file, the first one first (empty when there are none); their
// bodies must all be loaded. The fields read as ReadStackedId3v2Fields reads
// them. A field that is not edited, or whose value equals what the tags read
// as, keeps its frame exactly; a changed field's frame is replaced where it
// stood (a comment keeps its language and description, a track its total),
// its repeats are dropped, and a field that had no frame gets one after the
// others. A changed year drops the TDAT and TIME that belonged to the old
// date. An empty text, a year or track of 0 write no frame. Text that
// ISO-8859-1 holds (in the same bytes as the code page's) is written in it,
// other text in UTF-16 (ID3v2.3) or UTF-8 (ID3v2.4). Frames of a tag of the
// written version stay as they are; others are converted (id3v2_convert.h).
// Frames of the tags stacked behind the first are carried over too, where
// the first has no frame of their identifier, and so are the frames fields
// were read from. The genre number is not written: the genre text is.
std::vector<std::uint8_t> BuildId3v2Frames(const std::vector<Id3v2Tag>& old, const Id3Values& values,
                                           Diagnostics& diagnostics, const Id3v2BuildOptions& options = {});

// The largest tag the size field's 28 bits hold, header included.
inline constexpr std::size_t kLargestId3v2Tag = 0x0FFFFFFF + 10;

// A whole ID3v2 tag of the version (3 or 4) of `total` bytes: header,
// frames, then zero padding. None when the frames do not fit or total is
// past the largest tag.
std::optional<std::vector<std::uint8_t>> AssembleId3v2Tag(const std::vector<std::uint8_t>& frames, std::size_t total,
                                                          int version = 3);

// The version of a tag a WAV or AIFF file gets in a new chunk for its tag
// model: ID3v2.4, whose lists hold several values as they are.
inline constexpr int kNewChunkId3v2Version = 4;

// The padding a new or grown tag gets, so that the next edits fit in place.
std::size_t Id3v2PaddingFor(std::size_t framesSize);

}  // namespace audioinfo
