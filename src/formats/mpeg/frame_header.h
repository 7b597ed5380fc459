// MPEG audio frame headers: the 4-byte word at the start of every frame.
#pragma once

#include <array>
#include <cstdint>

namespace audioinfo {

// MpegVersionCode: 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5, 0 reserved.
// ChannelModeCode: 1 single channel, 2 stereo or dual channel, 3 joint stereo.
struct MpegFrameHeader {
  bool valid = false;
  int version = 0;
  int layer = 0;         // 1, 2 or 3
  int bitrate = 0;       // kbit/s; 0 for the free and the forbidden index
  int sampleRate = 0;    // Hz; 0 for the reserved index or version
  int padding = 0;       // 0 or 1
  int channelMode = 0;
  bool protectedByCrc = false;
};

// Decodes 4 bytes read big-endian. A header is valid when the sync bits are
// set, the version and layer are not reserved, the bit-rate index is neither
// 0 nor 15, the sampling index is not 3 and the emphasis is not 2.
MpegFrameHeader DecodeMpegHeader(const unsigned char bytes[4]);
MpegFrameHeader DecodeMpegWord(std::uint32_t word);

// A frame's length in bytes without its padding byte. Layer II takes
// 144000 x rate / frequency in every version; Layer III 144000 x rate /
// frequency in MPEG-1 and 72000 x rate / frequency in MPEG-2 and 2.5;
// Layer I 4 x (12000 x rate / frequency). 0 when the frequency is 0.
constexpr int MpegFrameLength(int bitrate, int sampleRate, int version, int layer) {
  if (sampleRate <= 0) return 0;
  if (layer == 1) return 12000 * bitrate / sampleRate * 4;
  int factor = (layer == 3 && version > 1) ? 72000 : 144000;
  return factor * bitrate / sampleRate;
}

// The padding adds one byte in Layers II and III, one 4-byte slot in Layer I.
int MpegPaddedFrameLength(const MpegFrameHeader& header);

// Samples per channel in one frame: 384 in Layer I, 1152 in Layer II,
// 1152 in MPEG-1 Layer III and 576 in MPEG-2 and 2.5 Layer III.
int MpegSamplesPerFrame(int version, int layer);

// The longest frame any valid header describes (MPEG-2.5 Layer II at
// 160 kbit/s and 8000 Hz, with its padding byte).
inline constexpr int kLongestMpegFrame = 2881;

// Header words decoded by table, for the loops that meet one header per
// frame: bits 20 to 9 of the word (version, layer, protection, bit-rate
// index, sampling index, padding) index the frame's length and bit rate.
namespace mpeg_words {

struct FrameEntry {
  std::uint16_t length = 0;  // padding included; 0 for a word that is no valid header
  std::uint16_t kbps = 0;
};

constexpr int kRates1[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // Layer III
};
// The lower sampling frequencies: Layers II and III share one row.
constexpr int kRates2[2][16] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},  // Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},      // Layers II, III
};
constexpr int kSampleRates[3][3] = {
    {44100, 48000, 32000},  // MPEG-1
    {22050, 24000, 16000},  // MPEG-2
    {11025, 12000, 8000},   // MPEG-2.5
};

constexpr int VersionOfBits(unsigned bits) { return bits == 3 ? 1 : bits == 2 ? 2 : bits == 0 ? 3 : 0; }

constexpr std::array<FrameEntry, 4096> MakeFrameTable() {
  std::array<FrameEntry, 4096> table{};
  for (unsigned index = 0; index < table.size(); ++index) {
    const int version = VersionOfBits((index >> 10) & 3);
    const unsigned layerBits = (index >> 8) & 3;
    const unsigned rateIndex = (index >> 3) & 15;
    const unsigned sampleIndex = (index >> 1) & 3;
    if (version == 0 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3) continue;
    const int layer = 4 - static_cast<int>(layerBits);
    const int kbps = version == 1 ? kRates1[layer - 1][rateIndex] : kRates2[layer == 1 ? 0 : 1][rateIndex];
    const int rate = kSampleRates[version - 1][sampleIndex];
    const int padding = static_cast<int>(index & 1) * (layer == 1 ? 4 : 1);
    table[index].length = static_cast<std::uint16_t>(MpegFrameLength(kbps, rate, version, layer) + padding);
    table[index].kbps = static_cast<std::uint16_t>(kbps);
  }
  return table;
}

inline constexpr std::array<FrameEntry, 4096> kFrameTable = MakeFrameTable();

}  // namespace mpeg_words

// The length of the frame a header word starts, padding included; 0 when
// the word is no valid header (as DecodeMpegHeader judges it).
inline int MpegWordFrameLength(std::uint32_t word) {
  if ((word & 0xFFE00000u) != 0xFFE00000u || (word & 3u) == 2u) return 0;
  return mpeg_words::kFrameTable[(word >> 9) & 0xFFF].length;
}
// kbit/s of a valid header word.
inline int MpegWordBitrate(std::uint32_t word) { return mpeg_words::kFrameTable[(word >> 9) & 0xFFF].kbps; }
inline int MpegWordLayer(std::uint32_t word) { return 4 - static_cast<int>((word >> 17) & 3); }
// Version, layer and sampling frequency: what the frames of one stream share.
inline std::uint32_t MpegWordStreamKind(std::uint32_t word) { return word & 0x001E0C00u; }

}  // namespace audioinfo
