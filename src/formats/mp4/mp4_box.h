// The boxes of an MP4 (ISO base media) file: four-character types, box
// headers with 32-bit, 64-bit and to-the-end sizes, and the walk over a
// box's children with every size checked against its parent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "platform/bytes.h"

namespace audioinfo {

using BoxType = std::uint32_t;

constexpr BoxType MakeBoxType(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return BoxType{a} << 24 | BoxType{b} << 16 | BoxType{c} << 8 | BoxType{d};
}
constexpr BoxType MakeBoxType(const char (&s)[5]) {
  return MakeBoxType(static_cast<std::uint8_t>(s[0]), static_cast<std::uint8_t>(s[1]), static_cast<std::uint8_t>(s[2]),
                    static_cast<std::uint8_t>(s[3]));
}
// The iTunes text items begin with the copyright sign (0xA9).
constexpr BoxType MakeItunesType(const char (&s)[4]) {
  return MakeBoxType(0xA9, static_cast<std::uint8_t>(s[0]), static_cast<std::uint8_t>(s[1]),
                    static_cast<std::uint8_t>(s[2]));
}

// Printable form for messages: "moov", "\xA9nam" as "(c)nam".
std::string BoxTypeText(BoxType type);

// A box inside a span of bytes (the moov held in memory) or a file.
struct Mp4Box {
  BoxType type = 0;
  std::int64_t offset = 0;  // of the header
  std::int64_t size = 0;    // header included
  int headerSize = 8;       // 8, or 16 with a 64-bit size
  bool sizeToEnd = false;   // the header's size was 0: the box runs to its parent's end
  std::int64_t payload() const { return offset + headerSize; }
  std::int64_t end() const { return offset + size; }
  std::int64_t payloadSize() const { return size - headerSize; }
};

// Caps that keep a damaged file from costing more than a real one would.
inline constexpr std::size_t kMaxChildBoxes = 200000;
inline constexpr int kMaxBoxDepth = 16;

// Reads the header at offset of a range that ends at end (bytes available
// through header). Null with error set when the header does not fit or its
// size does not fit the range.
std::optional<Mp4Box> ParseBoxHeader(ByteSpan header, std::int64_t offset, std::int64_t end, std::string& error);

// The children of the payload span [begin, end) of bytes, whose first byte
// is at file offset base. Null with error set when a child's size is wrong
// or there are more than kMaxChildBoxes; a tail of fewer than 8 bytes is
// allowed (some writers pad containers with zeros).
std::optional<std::vector<Mp4Box>> ChildBoxes(ByteSpan bytes, std::int64_t base, std::size_t begin, std::size_t end,
                                              std::string& error);

// The span of a box's payload inside bytes whose first byte is at base.
ByteSpan PayloadOf(ByteSpan bytes, std::int64_t base, const Mp4Box& box);

// The first box of a type in a list, or null.
const Mp4Box* FindBox(const std::vector<Mp4Box>& boxes, BoxType type);

// A non-negative value rounded to a whole number, 0 for NaN and below 0,
// 2^63 at most: times and rates computed from a file's numbers.
std::uint64_t RoundedCount(double value);

// The boxes at the top level of a file, read header by header.
std::optional<std::vector<Mp4Box>> TopLevelBoxes(const ByteSource& source, std::string& error);

}  // namespace audioinfo
