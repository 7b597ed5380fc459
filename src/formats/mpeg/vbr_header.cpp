// The Xing, Info and VBRI headers that encoders put into the first frame of
// a stream: the frame count they declare, for the fast analysis.
#include <array>
#include <cstring>

#include "formats/mpeg/frame_header.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "platform/file.h"

namespace audioinfo {
namespace {

std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The Xing header follows the side information, whose size depends on the
// version and on mono versus the other modes.
std::size_t SideInformationSize(const MpegFrameHeader& h) {
  bool mono = h.channelMode == 1;
  if (h.version == 1) return mono ? 17 : 32;
  return mono ? 9 : 17;
}

// The count declared in the frame at offset; when endsAt is not negative the
// frame must end exactly there.
std::int64_t FrameCountAt(const File& file, std::int64_t offset, std::int64_t endsAt) {
  std::array<unsigned char, 64> frame{};
  std::int64_t n = file.ReadAt(offset, frame.data(), frame.size());
  if (n < 4) return -1;
  MpegFrameHeader h = DecodeMpegHeader(frame.data());
  if (!h.valid) return -1;
  if (endsAt >= 0 && offset + MpegPaddedFrameLength(h) != endsAt) return -1;
  auto have = [&](std::size_t at, std::size_t count) { return at + count <= static_cast<std::size_t>(n); };

  std::size_t xing = 4 + SideInformationSize(h) + (h.protectedByCrc ? 2 : 0);
  for (std::size_t at : {xing, std::size_t{4} + SideInformationSize(h)}) {
    if (!have(at, 12)) continue;
    if (std::memcmp(&frame[at], "Xing", 4) != 0 && std::memcmp(&frame[at], "Info", 4) != 0) continue;
    std::uint32_t flags = BigEndian32(&frame[at + 4]);
    if ((flags & 1) == 0) return -1;
    std::uint32_t frames = BigEndian32(&frame[at + 8]);
    return frames > 0 ? frames : -1;
  }
  constexpr std::size_t kVbriAt = 36;
  if (have(kVbriAt, 18) && std::memcmp(&frame[kVbriAt], "VBRI", 4) == 0) {
    std::uint32_t frames = BigEndian32(&frame[kVbriAt + 14]);
    return frames > 0 ? frames : -1;
  }
  return -1;
}

}  // namespace

std::int64_t ReadVbrHeaderFrameCount(const Path& path, const MpegAnalyzer& a) {
  auto file = File::Open(path, File::Access::Read);
  return file ? ReadVbrHeaderFrameCount(*file, a) : -1;
}

std::int64_t ReadVbrHeaderFrameCount(const File& file, const MpegAnalyzer& a) {
  if (a.firstFrameOffset < 0) return -1;
  std::int64_t count = FrameCountAt(file, a.firstFrameOffset, -1);
  if (count < 0 && a.firstFrameOfRateOffset >= 0 && a.firstFrameOfRateOffset < a.firstFrameOffset) {
    // A frame of the stream's own kind but another mode, just before the first.
    count = FrameCountAt(file, a.firstFrameOfRateOffset, a.firstFrameOffset);
  }
  return count;
}

}  // namespace audioinfo
