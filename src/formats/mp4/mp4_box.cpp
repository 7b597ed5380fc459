/*
 * Turns box headers into checked Mp4Box values and walks lists of them, either in memory
 * (ChildBoxes) or by reading a file header by header (TopLevelBoxes). Both walks go through
 * ParseBoxHeader, which accepts a box only when its size covers its own header and stays within
 * the range given. That rule makes each step move forward by at least 8 bytes and keeps a child
 * inside its parent. Offsets are absolute to whatever base the caller names, and PayloadOf
 * converts them back into positions in a span.
 */
#include "formats/mp4/mp4_box.h"

#include <array>

namespace audioinfo {
namespace {

// Fragmented files hold two top-level boxes per fragment; a day of audio in
// fragments of a tenth of a second stays below this.
constexpr std::size_t kMaxTopLevelBoxes = 2000000;

}  // namespace

std::string BoxTypeText(BoxType type) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    auto c = static_cast<unsigned char>(type >> shift);
    if (c == 0xA9) text += "(c)";
    else if (c >= 0x20 && c < 0x7F) text += static_cast<char>(c);
    else text += '?';
  }
  return text;
}

std::optional<Mp4Box> ParseBoxHeader(ByteSpan header, std::int64_t offset, std::int64_t end, std::string& error) {
  ByteCursor c(header);
  std::uint64_t size = c.Be32();
  Mp4Box box;
  box.type = c.Be32();
  box.offset = offset;
  // Two limits apply: the bytes at hand in header and the range up to end. Either may be the
  // shorter one.
  if (c.failed() || end - offset < 8) {
    error = "a box header at offset " + std::to_string(offset) + " is cut off";
    return std::nullopt;
  }
  // A 32-bit size of 1 says the real size follows the type as 64 bits, which makes the header 16
  // bytes long.
  if (size == 1) {
    size = c.Be64();
    box.headerSize = 16;
    if (c.failed() || end - offset < 16) {
      error = "the 64-bit size of the " + BoxTypeText(box.type) + " box at offset " + std::to_string(offset) +
              " is cut off";
      return std::nullopt;
    }
  } else if (size == 0) {
    box.sizeToEnd = true;
    size = static_cast<std::uint64_t>(end - offset);
  }
  // Compared unsigned, so a 64-bit size with its top bit set counts as too large and never reaches
  // the signed cast below.
  if (size < static_cast<std::uint64_t>(box.headerSize) || size > static_cast<std::uint64_t>(end - offset)) {
    error = "the " + BoxTypeText(box.type) + " box at offset " + std::to_string(offset) + " claims " +
            std::to_string(size) + " bytes, " +
            (size < static_cast<std::uint64_t>(box.headerSize) ? "less than its header"
                                                               : "more than its container holds (" +
                                                                     std::to_string(end - offset) + ")");
    return std::nullopt;
  }
  box.size = static_cast<std::int64_t>(size);
  return box;
}

std::optional<std::vector<Mp4Box>> ChildBoxes(ByteSpan bytes, std::int64_t base, std::size_t begin, std::size_t end,
                                              std::string& error) {
  std::vector<Mp4Box> boxes;
  if (end > bytes.size() || begin > end) {
    error = "a container lies outside the bytes read";
    return std::nullopt;
  }
  std::size_t at = begin;
  while (end - at >= 8) {
    if (boxes.size() >= kMaxChildBoxes) {
      error = "a container holds more than " + std::to_string(kMaxChildBoxes) + " boxes";
      return std::nullopt;
    }
    // At most 16 bytes are handed over, the longest header; near the end fewer are, and a 64-bit
    // size that needs more is then reported as cut off.
    auto box = ParseBoxHeader(bytes.subspan(at, std::min<std::size_t>(16, end - at)), base + static_cast<std::int64_t>(at),
                              base + static_cast<std::int64_t>(end), error);
    if (!box) return std::nullopt;
    boxes.push_back(*box);
    at += static_cast<std::size_t>(box->size);
  }
  return boxes;
}

ByteSpan PayloadOf(ByteSpan bytes, std::int64_t base, const Mp4Box& box) {
  auto from = static_cast<std::size_t>(box.payload() - base);
  auto count = static_cast<std::size_t>(box.payloadSize());
  // The order matters: from is compared with the size first, so that the subtraction can't wrap. A
  // box outside the span gives an empty payload.
  if (box.payload() < base || from > bytes.size() || count > bytes.size() - from) return {};
  return bytes.subspan(from, count);
}

const Mp4Box* FindBox(const std::vector<Mp4Box>& boxes, BoxType type) {
  for (const Mp4Box& box : boxes) {
    // The pointer refers into the caller's vector and is good only while that vector lives
    // unchanged.
    if (box.type == type) return &box;
  }
  return nullptr;
}

std::uint64_t RoundedCount(double value) {
  constexpr double kMost = 9223372036854775808.0;  // 2^63
  // Written as a negation so that NaN, for which every comparison is false, also gives 0.
  if (!(value > 0)) return 0;
  // Larger values are capped because converting a double beyond the integer's range is undefined.
  // Below the cap, halves round up: 2.5 gives 3.
  if (value >= kMost) return std::uint64_t{1} << 63;
  return static_cast<std::uint64_t>(value + 0.5);
}

std::optional<std::vector<Mp4Box>> TopLevelBoxes(const ByteSource& source, std::string& error) {
  const std::int64_t length = source.Size();
  if (length < 0) {
    error = "the file's length can't be told";
    return std::nullopt;
  }
  std::vector<Mp4Box> boxes;
  std::int64_t at = 0;
  while (length - at >= 8) {
    if (boxes.size() >= kMaxTopLevelBoxes) {
      error = "the file holds more than " + std::to_string(kMaxTopLevelBoxes) + " top-level boxes";
      return std::nullopt;
    }
    std::array<std::uint8_t, 16> header{};
    std::int64_t got = source.ReadAt(at, header.data(), header.size());
    // Eight bytes are enough for an ordinary header, so a short read at the end of the file is
    // accepted.
    if (got < 8) {
      error = "a read of the box header at offset " + std::to_string(at) + " failed";
      return std::nullopt;
    }
    auto box = ParseBoxHeader(ByteSpan(header.data(), static_cast<std::size_t>(got)), at, length, error);
    if (!box) return std::nullopt;
    boxes.push_back(*box);
    at = box->end();
  }
  // A few bytes after the last box (some writers leave zeros) are no box and
  // are left as they are.
  return boxes;
}

}  // namespace audioinfo
