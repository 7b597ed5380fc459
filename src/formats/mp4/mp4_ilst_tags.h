// The iTunes item list in the tag model: every item with text as a native
// entry (its atom as UTF-8, "\xC2\xA9nam"; a freeform item as
// "----:<mean>:<name>"; trkn and disk as "n/t", numbers as decimal text,
// gnre as its genre's name; several data boxes as several values), the
// covr item's images as pictures, and the list a save writes for the keys
// and pictures the host changed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "audioinfo/tags.h"
#include "formats/mp4/mp4_ilst.h"

namespace audioinfo {

// The native key of an item.
std::string Mp4ItemKey(const Mp4Item& item);

// The text entries of the items, in file order; items without text (covr,
// binary items) are left out.
TagList IlstEntries(const std::vector<Mp4Item>& items);

// Readers: the entries and the covr images (where they lie in the file)
// into the state's tag model.
void ReadIlstTags(const std::vector<Mp4Item>& items, AudioState& state);

struct IlstChange {
  std::optional<std::vector<std::uint8_t>> ilst;  // none: nothing to write
  std::string refusal;                            // why the change can't be written
};

// Writers, when the state's tag is MP4: the new ilst box, in which the keys
// the save's edits name are written from the state (each key's items
// dropped, one item with its values where the first stood, else at the
// end) and, when the pictures changed, one covr item with the pictures where
// the first covr stood; every other item keeps its bytes.
IlstChange IlstWithTagEdits(const std::vector<Mp4Item>& items, const AudioState& state);

// A covr item holds each image and its format (JPEG, PNG, BMP or GIF) and
// nothing else: what the pictures hold beyond that ("picture 1: type,
// description"), empty when nothing. A front cover or "other" type is no
// loss; a read gives every covr image as a front cover.
std::string CoverFieldsLost(const PictureList& pictures);
// After a save wrote the covr item: the pictures as a read would give them
// (front covers without descriptions).
void HoldPicturesAsCovr(AudioState& state);

}  // namespace audioinfo
