/*
 * Finds an APE tag from its 32-byte footer alone, without reading the items. The whole-file search
 * tries the file's end first, then the bytes before a 128-byte ID3v1 tag. Both go through one
 * routine that checks the footer and works the tag's offsets back from its end.
 */
#include "formats/tags/apev2_locate.h"

#include <array>

#include "platform/bytes.h"

namespace audioinfo {
namespace {

constexpr std::uint32_t kHasHeader = 0x80000000u;
constexpr std::int64_t kId3v1Size = 128;

}  // namespace

std::optional<ApeTagPlace> LocateApeTagEndingAt(const ByteSource& source, std::int64_t end) {
  if (end < kApeFooterSize) return std::nullopt;
  std::array<std::uint8_t, kApeFooterSize> footer{};
  if (source.ReadAt(end - kApeFooterSize, footer.data(), footer.size()) != kApeFooterSize) return std::nullopt;
  ByteCursor c(footer);
  if (!c.Expect("APETAGEX")) return std::nullopt;
  ApeTagPlace place;
  place.version = c.Le32();
  const std::uint32_t size = c.Le32();  // items and footer, not the header
  place.itemCount = c.Le32();
  place.flags = c.Le32();
  place.hasHeader = (place.flags & kHasHeader) != 0;
  place.footer = end - kApeFooterSize;
  place.end = end;
  // A smaller size would put the items' start past the footer, a larger one before the file's
  // first byte.
  if (size < kApeFooterSize || std::int64_t{size} > end) return std::nullopt;
  // With end 1000, size 200 and a header, the items start at 800, the footer at 968 and the tag at
  // 768.
  place.itemsStart = end - std::int64_t{size};
  place.start = place.itemsStart - (place.hasHeader ? kApeFooterSize : 0);
  if (place.start < 0) return std::nullopt;
  return place;
}

std::optional<ApeTagPlace> LocateApeTag(const ByteSource& source) {
  const std::int64_t size = source.Size();
  if (size < kApeFooterSize) return std::nullopt;
  if (auto place = LocateApeTagEndingAt(source, size)) return place;
  std::array<std::uint8_t, 3> tag{};
  if (size >= kId3v1Size + kApeFooterSize && source.ReadAt(size - kId3v1Size, tag.data(), 3) == 3 &&
      tag[0] == 'T' && tag[1] == 'A' && tag[2] == 'G') {
    return LocateApeTagEndingAt(source, size - kId3v1Size);
  }
  return std::nullopt;
}

}  // namespace audioinfo
