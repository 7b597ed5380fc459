// MPEG audio frame headers: the 4-byte word at the start of every frame.
#pragma once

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

// A frame's length in bytes without its padding byte. Layer II takes
// 144000 x rate / frequency in every version; Layer III 144000 x rate /
// frequency in MPEG-1 and 72000 x rate / frequency in MPEG-2 and 2.5;
// Layer I 4 x (12000 x rate / frequency). 0 when the frequency is 0.
int MpegFrameLength(int bitrate, int sampleRate, int version, int layer);

// The padding adds one byte in Layers II and III, one 4-byte slot in Layer I.
int MpegPaddedFrameLength(const MpegFrameHeader& header);

// Samples per channel in one frame: 384 in Layer I, 1152 in Layer II,
// 1152 in MPEG-1 Layer III and 576 in MPEG-2 and 2.5 Layer III.
int MpegSamplesPerFrame(int version, int layer);

// The longest frame any valid header describes (MPEG-2.5 Layer II at
// 160 kbit/s and 8000 Hz, with its padding byte).
inline constexpr int kLongestMpegFrame = 2881;

}  // namespace audioinfo
