// The two header layouts, the frame count rules of each stream version, the
// profile and frequency fields, and which headers are accepted.
#include <gtest/gtest.h>

#include "formats/mpc/mpc_header.h"
#include "formats/mpc/mpc_stream.h"
#include "support/byte_builder.h"
#include "support/mpc_builder.h"

namespace audioinfo::test {
namespace {

MpcHeaderInfo Parse(const Bytes& bytes) {
  MpcHeaderBytes head{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), head.size()), head.begin());
  MpcHeaderInfo header;
  ParseMpcHeader(head, static_cast<std::int64_t>(bytes.size()), header);
  return header;
}

Bytes Sv7(std::uint32_t frames, unsigned profile = 10, unsigned frequencyIndex = 0) {
  Sv7Header h;
  h.frames = frames;
  h.profile = profile;
  h.frequencyIndex = frequencyIndex;
  return Sv7Stream(h, 64);
}

Bytes Sv456(unsigned version, std::uint32_t frames) {
  Sv456Header h;
  h.version = version;
  h.frames = frames;
  return Sv456Stream(h, 64);
}

TEST(MpcHeader, Version7Layout) {
  MpcHeaderInfo h = Parse(Sv7(10000));
  EXPECT_TRUE(h.mpPlusLayout);
  EXPECT_EQ(h.streamVersion, 7u);
  EXPECT_EQ(h.headerBitrate, 0u);
  EXPECT_EQ(h.frameCount, 10000u);
  EXPECT_EQ(h.profileIndex, 2u);
  EXPECT_EQ(h.frequency, 44100);
  EXPECT_EQ(h.fileLength, 64);
  EXPECT_FALSE(h.intensityStereo);
  EXPECT_TRUE(AcceptMpcStream(h));
}

TEST(MpcHeader, FrameCountRulesOfEachVersion) {
  struct Case {
    Bytes bytes;
    std::uint32_t version, frames;
  } cases[] = {
      {Sv7(0xFFFFFFFF), 7, 0xFFFFFFFF},
      {Sv456(6, 1200), 6, 1200},
      {Sv456(6, 0xFFFFFFFF), 6, 0xFFFFFFFF},
      // Version 5: all 32 bits, one less.
      {Sv456(5, 0x00012345), 5, 0x00012344},
      // Version 4: bits 31 to 16 of word 1, one less; bits 15 to 0 are stream data.
      {ByteBuilder().U32LE(4u << 11 | 1).U32LE(0x0321ABCD).Zeros(8).Build(), 4, 0x0320},
      {Sv456(4, 801), 4, 800},
      // A stored count of 0 does not wrap around to 0xFFFFFFFF.
      {Sv456(5, 0), 5, 0},
      {Sv456(4, 0), 4, 0},
  };
  for (const Case& c : cases) {
    MpcHeaderInfo h = Parse(c.bytes);
    EXPECT_EQ(h.streamVersion, c.version);
    EXPECT_EQ(h.frameCount, c.frames) << "version " << c.version;
    EXPECT_TRUE(AcceptMpcStream(h)) << "version " << c.version;
  }
}

TEST(MpcHeader, ProfileFieldGivesProfileIndexAndName) {
  const struct {
    unsigned field, index;
    const char* name;
  } cases[] = {
      {0, 6, "n.a. "},  {7, 6, "n.a. "},         {8, 0, "thumb "},  {9, 1, "radio "},
      {10, 2, "standard "}, {11, 3, "xtreme "}, {12, 4, "insane "}, {13, 5, "n.a. "},
      {14, 6, "n.a. "}, {15, 7, "n.a. "},
  };
  for (const auto& c : cases) {
    MpcHeaderInfo h = Parse(Sv7(100, c.field));
    EXPECT_EQ(h.profileIndex, c.index) << "field " << c.field;
    EXPECT_EQ(MpcProfileName(h.profileIndex), c.name) << "field " << c.field;
  }
  EXPECT_EQ(Parse(Sv456(6, 100)).profileIndex, 6u);
}

TEST(MpcHeader, FrequencyBitsOfVersion7) {
  const int rates[] = {44100, 48000, 37800, 32000};
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(Parse(Sv7(100, 10, i)).frequency, rates[i]);
  // Versions 4 to 6 have no frequency field.
  for (unsigned v : {4u, 5u, 6u}) EXPECT_EQ(Parse(Sv456(v, 100)).frequency, 44100);
}

TEST(MpcHeader, RefusedHeaders) {
  auto sv7 = [](auto change) {
    Sv7Header h;
    h.frames = 100;
    change(h);
    return Sv7Stream(h, 64);
  };
  auto sv456 = [](auto change) {
    Sv456Header h;
    h.frames = 100;
    change(h);
    return Sv456Stream(h, 64);
  };
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"version byte 0x17", sv7([](Sv7Header& h) { h.versionByte = 0x17; })},
      {"version byte 8", sv7([](Sv7Header& h) { h.versionByte = 8; })},
      {"version byte 0xFF", sv7([](Sv7Header& h) { h.versionByte = 0xFF; })},
      // Byte 3 below 7 sends the file to the packed layout, which "MP+" never fits.
      {"MP+ version byte 6", sv7([](Sv7Header& h) { h.versionByte = 6; })},
      {"version 7 intensity stereo", sv7([](Sv7Header& h) { h.intensityStereo = true; })},
      {"version 6 intensity stereo", sv456([](Sv456Header& h) { h.intensityStereo = true; })},
      {"header bit rate", sv456([](Sv456Header& h) { h.headerBitrate = 128; })},
      {"block size 2", sv456([](Sv456Header& h) { h.blockSize = 2; })},
      {"block size 0", sv456([](Sv456Header& h) { h.blockSize = 0; })},
      {"packed version 3", sv456([](Sv456Header& h) { h.version = 3; })},
      {"packed version 7", sv456([](Sv456Header& h) { h.version = 7; })},
      {"packed version 1023", sv456([](Sv456Header& h) { h.version = 1023; })},
      {"empty file", {}},
      {"text", ByteBuilder().Text("hello world, this is no audio").Build()},
      {"MP+ only", ByteBuilder().Text("MP+").Build()},
  };
  for (const auto& c : cases) EXPECT_FALSE(AcceptMpcStream(Parse(c.bytes))) << c.what;
}

TEST(MpcHeader, ShortFilesCountMissingBytesAsZero) {
  // "MP+" and version 7 alone: no frames, no flags, the default profile.
  MpcHeaderInfo h = Parse(ByteBuilder().Text("MP+").U8(7).Build());
  EXPECT_EQ(h.streamVersion, 7u);
  EXPECT_EQ(h.frameCount, 0u);
  EXPECT_EQ(h.profileIndex, 6u);
  EXPECT_EQ(h.frequency, 44100);
  EXPECT_TRUE(AcceptMpcStream(h));

  // Six bytes of a version 7 header: the frame count's high bytes are zero.
  h = Parse(ByteBuilder().Text("MP+").U8(7).U8(0x34).U8(0x12).Build());
  EXPECT_EQ(h.frameCount, 0x1234u);

  // A version 6 word alone.
  h = Parse(ByteBuilder().U32LE(6u << 11 | 1).Build());
  EXPECT_EQ(h.streamVersion, 6u);
  EXPECT_EQ(h.frameCount, 0u);
  EXPECT_TRUE(AcceptMpcStream(h));
}

}  // namespace
}  // namespace audioinfo::test
