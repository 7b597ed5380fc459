// Builds a new Header Object from a header read from a file and the edits of
// the editor: new Content Description, Extended Content Description and
// Marker Object, every other object byte for byte as it was.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/wma/asf_header.h"
#include "formats/wma/asf_tags.h"

namespace audioinfo {

struct AsfMarkerEdit {
  std::uint64_t mediaTime = 0;  // 100 ns units from the start of the media, preroll excluded
  std::u16string name;
  // The entry as the file held it, when the marker came from this file.
  std::optional<AsfMarker> original;

  bool operator==(const AsfMarkerEdit&) const = default;
};

// One value the tag model writes under an attribute name.
struct AsfAttributeValue {
  // A text, stored as the type the name's first old record had where it
  // holds it (a decimal in a DWORD), else as a string.
  std::u16string text;
  // A byte array instead (a WM/Picture built from its parts)...
  std::optional<std::vector<std::uint8_t>> bytes;
  // ...or the value of the file's keptPicture-th WM/Picture record, as it is.
  std::int32_t keptPicture = -1;
};

// The records of a name replaced by these values (none: removed).
struct AsfAttributeEdit {
  std::u16string name;
  std::vector<AsfAttributeValue> values;
};

struct AsfEdits {
  // Set for the texts that change; an empty text removes the value.
  std::array<std::optional<std::u16string>, kTagFieldCount> texts;
  // Set when the markers are replaced by this list.
  std::optional<std::vector<AsfMarkerEdit>> markers;
  // The tag model's changed names, applied after the texts and markers
  // (asf_attribute_writer.h).
  std::vector<AsfAttributeEdit> attributes;
};

// The longest text each place can hold, in characters without the terminator.
inline constexpr std::size_t kAsfMaxTextLength = 32766;
inline constexpr std::size_t kAsfMaxMarkerNameLength = 32760;

// The new Header Object for a header that read without error, its Padding
// Objects as they were. The File Properties' file size counts the bytes
// after the header unchanged.
std::vector<std::uint8_t> BuildAsfHeader(const AsfHeader& header, const AsfEdits& edits);

// The same laid out in exactly size bytes, so it can take the old header's
// place: the old Padding Objects give way to one that fills the rest. None
// when the objects need more room, or leave less than a Padding Object needs.
std::optional<std::vector<std::uint8_t>> BuildAsfHeaderOfSize(const AsfHeader& header, const AsfEdits& edits,
                                                              std::size_t size);

// False when a new marker's time, which the file holds with the preroll
// added, would pass what 64 bits hold (a damaged file's preroll): such a
// marker would read back at another time.
bool AsfMarkersFit(const AsfHeader& header, const AsfEdits& edits);

// False when the edits leave every text, attribute and the markers as they are.
bool AsfEditsChangeAnything(const AsfEdits& edits);

// A text that is a plain decimal number up to the limit, as a number a
// numeric attribute keeps.
std::optional<std::uint64_t> AsfDecimal(std::u16string_view text, std::uint64_t limit);

}  // namespace audioinfo
