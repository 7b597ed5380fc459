/*
 * Finds the bounds of the audio by working inward from both ends of the file. The ID3v2 tags fix
 * the start first; then the end moves back over an ID3v1 block and over an APEv2 tag that ends
 * where that block begins, or at the file's end.
 */
#include "formats/mpeg/mpeg_layout.h"

#include <array>
#include <cstring>

#include "formats/tags/apev2_locate.h"

namespace audioinfo {

MpegLayout LocateMpegParts(const ByteSource& source, Diagnostics& diagnostics) {
  MpegLayout layout;
  layout.fileSize = std::max<std::int64_t>(source.Size(), 0);
  layout.id3v2 = LocateId3v2Tags(source, diagnostics);
  layout.audioStart = EndOfId3v2Tags(layout.id3v2);

  // One read of the end serves both tags there: the ID3v1 block and the
  // APEv2 footer before it or in its place.
  constexpr auto kId3v1 = static_cast<std::int64_t>(kId3v1Size);
  std::array<std::uint8_t, kId3v1Size + kApeFooterSize> tail{};
  // The tail stops at audioStart, so bytes of the start tags are never taken for an end tag.
  const std::int64_t tailSize =
      std::min<std::int64_t>(static_cast<std::int64_t>(tail.size()), layout.fileSize - layout.audioStart);
  const std::int64_t tailStart = layout.fileSize - tailSize;
  // With no tail, or a short read, everything after the start tags counts as audio.
  if (tailSize <= 0 || source.ReadAt(tailStart, tail.data(), static_cast<std::size_t>(tailSize)) != tailSize) {
    layout.audioEnd = std::max(layout.fileSize, layout.audioStart);
    return layout;
  }
  const std::uint8_t* tailEnd = tail.data() + tailSize;
  std::int64_t end = layout.fileSize;
  if (tailSize >= kId3v1 && std::memcmp(tailEnd - kId3v1, "TAG", 3) == 0) {
    Id3v1Block block{};
    std::memcpy(block.data(), tailEnd - kId3v1, block.size());
    layout.id3v1 = block;
    end -= kId3v1;
  }
  const std::int64_t footerAt = end - kApeFooterSize;
  if (footerAt >= tailStart && std::memcmp(tail.data() + (footerAt - tailStart), "APETAGEX", 8) == 0) {
    std::optional<ApeTagPlace> ape = LocateApeTagEndingAt(source, end);
    // An APEv2 tag that claims to begin before the audio is ignored, and its bytes stay in the
    // audio range.
    if (ape && ape->start >= layout.audioStart) {
      layout.apeStart = ape->start;
      end = ape->start;
    }
  }
  layout.audioEnd = std::max(end, layout.audioStart);
  return layout;
}

}  // namespace audioinfo
