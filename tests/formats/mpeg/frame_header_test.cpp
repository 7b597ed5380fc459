/*
 * Checks how a 4-byte MPEG audio frame header is decoded, which headers are rejected, and how
 * frame lengths and sample counts follow from the fields. Header words go through Decode into the
 * real decoder, while the length tests call the arithmetic directly and compare it with the frames
 * the test builder makes.
 */
#include "formats/mpeg/frame_header.h"

#include <gtest/gtest.h>

#include "support/mpeg_builder.h"

namespace audioinfo {
namespace {

// Splits the word with its highest byte first, as in a file: 0xFFFB9240 becomes FF FB 92 40.
MpegFrameHeader Decode(std::uint32_t word) {
  unsigned char b[4] = {static_cast<unsigned char>(word >> 24), static_cast<unsigned char>(word >> 16),
                        static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word)};
  return DecodeMpegHeader(b);
}

TEST(MpegFrameHeader, DecodesTheFields) {
  // MPEG-1 Layer III, 128 kbit/s, 44100 Hz, padded, joint stereo.
  MpegFrameHeader h = Decode(0xFFFB9240);
  EXPECT_TRUE(h.valid);
  EXPECT_EQ(h.version, 1);
  EXPECT_EQ(h.layer, 3);
  EXPECT_EQ(h.bitrate, 128);
  EXPECT_EQ(h.sampleRate, 44100);
  EXPECT_EQ(h.padding, 1);
  EXPECT_EQ(h.channelMode, 3);
  // 144 * 128000 / 44100 is 417 after cutting, and the padding byte makes 418.
  EXPECT_EQ(MpegPaddedFrameLength(h), 418);
}

TEST(MpegFrameHeader, ValidityTest) {
  struct Case {
    std::uint32_t word;
    bool valid;
    const char* why;
  } cases[] = {
      {0xFFFB9000, true, "plain MPEG-1 Layer III"},
      {0xFFCB9000, false, "sync bits not all set"},
      {0xFFF39000, true, "MPEG-2 Layer III"},
      {0xFFE39000, true, "MPEG-2.5 Layer III"},
      {0xFFEB9000, false, "reserved version 01"},
      {0xFFF99000, false, "reserved layer 00"},
      {0xFFFB0000, false, "free-format bit-rate index 0"},
      {0xFFFBF000, false, "bit-rate index 15"},
      {0xFFFB9C00, false, "sampling index 3"},
      {0xFFFB9002, false, "emphasis 2"},
      {0xFFFB9001, true, "emphasis 1"},
      {0xFFFB9003, true, "emphasis 3"},
      {0xFFFF9000, true, "Layer I counts as valid"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.word).valid, c.valid) << c.why;
}

TEST(MpegFrameHeader, RealFrameLengthsInEveryVersion) {
  struct Case {
    int version, layer, bitrate, sampleRate, length;
  } cases[] = {
      {1, 3, 128, 44100, 417}, {1, 2, 192, 48000, 576}, {2, 3, 64, 22050, 208}, {3, 3, 8, 8000, 72},
      {2, 2, 64, 22050, 417},  // Layer II frames hold 1152 samples in MPEG-2 too
      {3, 2, 160, 8000, 2880}, {1, 1, 448, 32000, 672},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MpegFrameLength(c.bitrate, c.sampleRate, c.version, c.layer), c.length)
        << c.version << "/" << c.layer << "/" << c.bitrate;
    // The builder must agree with the formula, since other tests make their streams from its
    // frames.
    test::FrameKind kind{c.version, c.layer, c.bitrate, c.sampleRate, test::Mode::Stereo, false};
    EXPECT_EQ(test::FrameBytes(kind), c.length);
  }
  EXPECT_EQ(MpegSamplesPerFrame(1, 3), 1152);
  // Half the samples give half the length: 72 * 64000 / 22050 is cut to 208.
  EXPECT_EQ(MpegSamplesPerFrame(2, 3), 576);
  EXPECT_EQ(MpegSamplesPerFrame(3, 3), 576);
  EXPECT_EQ(MpegSamplesPerFrame(2, 2), 1152);
}

// The decoded mode isn't the raw two bits: stereo and dual channel both become 2, joint stereo 3
// and a single channel 1.
TEST(MpegFrameHeader, ChannelModes) {
  EXPECT_EQ(Decode(0xFFFB9000).channelMode, 2);  // stereo
  EXPECT_EQ(Decode(0xFFFB9040).channelMode, 3);  // joint stereo
  EXPECT_EQ(Decode(0xFFFB9080).channelMode, 2);  // dual channel
  EXPECT_EQ(Decode(0xFFFB90C0).channelMode, 1);  // single channel
}

}  // namespace
}  // namespace audioinfo
