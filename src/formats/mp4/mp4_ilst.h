// The iTunes item list (moov/udta/meta/ilst): its items, the object's
// fields they hold, and a new list in which only the changed fields' items
// differ.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/mp4/mp4_tree.h"

namespace audioinfo {

struct Mp4ItemData {
  std::uint32_t kind = 0;  // the data box's type: 1 UTF-8, 2 UTF-16, 0 implicit, 21 integer, 13 JPEG...
  ByteSpan value;
  std::int64_t offset = 0;  // of the value in the file
};

struct Mp4Item {
  BoxType type = 0;
  std::string mean, name;  // of a freeform (----) item
  ByteSpan whole;          // the item's bytes as the file holds them
  bool sizeToEnd = false;  // its header's size is 0: "to the end of the ilst"
  std::vector<Mp4ItemData> data;
};

inline constexpr BoxType kFreeform = MakeBoxType("----");
inline constexpr BoxType kCovr = MakeBoxType("covr");
inline constexpr char kItunesMean[] = "com.apple.iTunes";

// The items of an ilst node; the spans point into the tree's bytes. An item
// whose inner boxes don't parse is kept whole with no data.
std::vector<Mp4Item> ParseIlst(const Mp4Tree& moov, int ilst);

// Fills the object's fields from the items.
void ReadIlstFields(const std::vector<Mp4Item>& items, AudioState& state);

// The property names ("infoTitle") of the fields a save is to write, as the
// save's edits give them; null: every field.
using EditedProperties = const std::vector<std::string_view>*;

// Whether the state holds an edited field other than the items give it.
bool AnyFieldChanged(const std::vector<Mp4Item>& items, const AudioState& state, EditedProperties edited);

// The bytes of a new ilst box: every item of a field that is not edited or
// that the state still holds as the file has it, and every item the object does not manage (covr,
// freeform items, others), keep their bytes and order; a changed field's
// item is replaced where it stood (or appended, or removed when the field
// is now empty).
std::vector<std::uint8_t> BuildIlst(const std::vector<Mp4Item>& items, const AudioState& state,
                                    EditedProperties edited);

// A box of the type around the payload (32-bit size).
void AppendMp4Box(ByteWriter& w, BoxType type, ByteSpan payload);
// A data box: the kind, a zero locale, the value.
std::vector<std::uint8_t> Mp4DataBox(std::uint32_t kind, ByteSpan value);
// A kept item in its old bytes (a size "to the end" written out).
void AppendKeptItem(ByteWriter& w, const Mp4Item& item);

}  // namespace audioinfo
