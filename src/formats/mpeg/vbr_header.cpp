// The Xing, Info and VBRI headers that encoders put into the first frame of
// a stream: a frame that carries no audio, declaring the stream's frame and
// byte counts.
#include <cstring>

#include "formats/mpeg/frame_header.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "formats/mpeg/stream_window.h"
#include "platform/bytes.h"

namespace audioinfo {
namespace {

constexpr std::uint32_t kXingFrames = 1, kXingBytes = 2;
constexpr std::size_t kVbriAt = 36;

// The Xing header follows the side information, whose size depends on the
// version and on mono versus the other modes.
std::size_t SideInformationSize(const MpegFrameHeader& h) {
  bool mono = h.channelMode == 1;
  if (h.version == 1) return mono ? 17 : 32;
  return mono ? 9 : 17;
}

}  // namespace

VbrHeader ReadVbrHeader(StreamWindow& window, std::int64_t offset, std::uint32_t word) {
  VbrHeader none;
  const MpegFrameHeader h = DecodeMpegWord(word);
  if (!h.valid || h.layer != 3) return none;
  const auto length = static_cast<std::size_t>(MpegPaddedFrameLength(h));
  ByteSpan frame = window.From(offset, std::min<std::size_t>(length, 64));
  frame = frame.first(std::min(frame.size(), length));

  const std::size_t side = 4 + SideInformationSize(h);
  // Some encoders count the CRC before the side information, some do not.
  for (std::size_t at : {side + (h.protectedByCrc ? 2 : 0), side}) {
    ByteCursor c(frame);
    c.Seek(at);
    const bool xing = c.Expect("Xing");
    if (!xing && !c.Expect("Info")) continue;
    const std::uint32_t flags = c.Be32();
    VbrHeader found;
    found.frameOffset = offset;
    found.variable = xing;
    if (flags & kXingFrames) found.frames = c.Be32();
    if (flags & kXingBytes) found.bytes = c.Be32();
    if (c.failed()) return none;
    return found;
  }
  ByteCursor c(frame);
  c.Seek(kVbriAt);
  if (c.Expect("VBRI")) {
    c.Skip(6);  // version, delay, quality
    VbrHeader found;
    found.frameOffset = offset;
    found.variable = true;
    found.bytes = c.Be32();
    found.frames = c.Be32();
    if (!c.failed()) return found;
  }
  return none;
}

}  // namespace audioinfo
