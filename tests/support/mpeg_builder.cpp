/*
 * Turns a FrameKind into the bytes of MPEG audio frames. The header word takes its bit rate and
 * sampling indexes from table lookups, which throw std::invalid_argument for a value not listed.
 * The frame length is computed apart from it, and the header is written big-endian over a zeroed
 * buffer of that length.
 */
#include "support/mpeg_builder.h"

#include <stdexcept>

namespace audioinfo::test {
namespace {

constexpr int kMpeg1Rates[3][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
};
constexpr int kMpeg2Rates[2][15] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
constexpr int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

int RateIndex(const FrameKind& s) {
  // MPEG-1 has a row for each layer; in the later versions layers 2 and 3 share one. For MPEG-1
  // layer 3, 128 kbit/s is index 9.
  const int* row = s.version == 1 ? kMpeg1Rates[s.layer - 1] : kMpeg2Rates[s.layer == 1 ? 0 : 1];
  for (int i = 1; i < 15; ++i) {
    if (row[i] == s.bitrate) return i;
  }
  throw std::invalid_argument("bit rate not in the table");
}

int SampleIndex(const FrameKind& s) {
  for (int i = 0; i < 3; ++i) {
    if (kRates[s.version - 1][i] == s.sampleRate) return i;
  }
  throw std::invalid_argument("sampling frequency not in the version");
}

}  // namespace

// The defaults of FrameKind give 0xFFFB9040. Bit 16 is set to say that no CRC follows.
std::uint32_t FrameHeaderWord(const FrameKind& s) {
  std::uint32_t versionBits = s.version == 1 ? 3 : s.version == 2 ? 2 : 0;
  std::uint32_t layerBits = static_cast<std::uint32_t>(4 - s.layer);
  return 0xFFE00000u | versionBits << 19 | layerBits << 17 | 1u << 16 |
         static_cast<std::uint32_t>(RateIndex(s)) << 12 | static_cast<std::uint32_t>(SampleIndex(s)) << 10 |
         (s.padding ? 1u : 0u) << 9 | static_cast<std::uint32_t>(s.mode) << 6;
}

int FrameBytes(const FrameKind& s) {
  // Layer 1 counts in slots of 4 bytes, so the division must round down before the multiplication.
  if (s.layer == 1) return (12000 * s.bitrate / s.sampleRate + (s.padding ? 1 : 0)) * 4;
  // Layer 3 frames of the later versions hold 576 samples instead of 1152, hence half the factor.
  // 128 kbit/s at 44100 Hz gives 417 bytes, 418 with padding.
  int factor = s.layer == 3 && s.version > 1 ? 72000 : 144000;
  return factor * s.bitrate / s.sampleRate + (s.padding ? 1 : 0);
}

Bytes Frame(const FrameKind& s) {
  Bytes out(static_cast<std::size_t>(FrameBytes(s)), 0);
  std::uint32_t w = FrameHeaderWord(s);
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
  return out;
}

Bytes Frames(const FrameKind& s, int count) {
  Bytes one = Frame(s), out;
  out.reserve(one.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) Append(out, one);
  return out;
}

Bytes FramesWithRates(FrameKind s, const std::vector<int>& rates) {
  Bytes out;
  for (int rate : rates) {
    s.bitrate = rate;
    Append(out, Frame(s));
  }
  return out;
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace audioinfo::test
