#include "formats/mpeg/frame_header.h"

namespace audioinfo {
namespace {

// kbit/s by bit-rate index 1 to 14.
constexpr int kMpeg1Rates[3][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // Layer III
};
// The lower sampling frequencies: Layers II and III share one row.
constexpr int kMpeg2Rates[2][15] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},  // Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},      // Layers II, III
};
constexpr int kSampleRates[3][3] = {
    {44100, 48000, 32000},  // MPEG-1
    {22050, 24000, 16000},  // MPEG-2
    {11025, 12000, 8000},   // MPEG-2.5
};

}  // namespace

MpegFrameHeader DecodeMpegHeader(const unsigned char bytes[4]) {
  // Most positions a search looks at are no header at all.
  if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return MpegFrameHeader{};
  std::uint32_t word = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                       (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
  MpegFrameHeader h;
  unsigned versionBits = (word >> 19) & 3;
  unsigned layerBits = (word >> 17) & 3;
  unsigned rateIndex = (word >> 12) & 15;
  unsigned sampleIndex = (word >> 10) & 3;
  unsigned mode = (word >> 6) & 3;
  unsigned emphasis = word & 3;
  h.valid = (word >> 21) == 0x7FF && versionBits != 1 && layerBits != 0 && rateIndex != 0 && rateIndex != 15 &&
            sampleIndex != 3 && emphasis != 2;
  h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : versionBits == 0 ? 3 : 0;
  h.layer = 4 - static_cast<int>(layerBits);
  if (h.version != 0 && sampleIndex != 3) h.sampleRate = kSampleRates[h.version - 1][sampleIndex];
  if (layerBits != 0 && rateIndex != 15) {
    if (h.version == 1) h.bitrate = kMpeg1Rates[h.layer - 1][rateIndex];
    else if (h.version != 0) h.bitrate = kMpeg2Rates[h.layer == 1 ? 0 : 1][rateIndex];
  }
  h.padding = static_cast<int>((word >> 9) & 1);
  h.channelMode = mode == 0 ? 2 : mode == 1 ? 3 : mode == 2 ? 2 : 1;
  h.protectedByCrc = ((word >> 16) & 1) == 0;
  return h;
}

int MpegFrameLength(int bitrate, int sampleRate, int version, int layer) {
  if (sampleRate <= 0) return 0;
  if (layer == 1) return 12000 * bitrate / sampleRate * 4;
  int factor = (layer == 3 && version > 1) ? 72000 : 144000;
  return factor * bitrate / sampleRate;
}

int MpegPaddedFrameLength(const MpegFrameHeader& header) {
  int length = MpegFrameLength(header.bitrate, header.sampleRate, header.version, header.layer);
  return length + header.padding * (header.layer == 1 ? 4 : 1);
}

int MpegSamplesPerFrame(int version, int layer) {
  if (layer == 1) return 384;
  if (layer == 3 && version > 1) return 576;
  return 1152;
}

}  // namespace audioinfo
