// The fast scan: the vote, the outlier counters, the snapping, the estimate
// and the limits of the search.
#include <gtest/gtest.h>

#include <numeric>

#include "formats/mpeg/mpeg_analyzer.h"
#include "mpeg_fixture.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"

namespace audioinfo::test {
namespace {

const FrameKind kCbr128{1, 3, 128, 44100, Mode::JointStereo, false};

MpegAnalyzer Scan(const TempDir& dir, const Bytes& bytes) {
  std::string path = dir.File("scan.mp3");
  WriteBytes(path, bytes);
  MpegAnalyzer a;
  ScanFirstFrames(path, a);
  return a;
}

std::vector<int> Rates(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<int> out;
  for (auto [count, rate] : runs) out.insert(out.end(), static_cast<std::size_t>(count), rate);
  return out;
}

TEST(MpegScan, ConstantRateStreamInBothAnalyses) {
  TempDir dir;
  std::string path = dir.File("cbr.mp3");
  WriteBytes(path, Frames(kCbr128, 300));
  for (bool fast : {false, true}) {
    AudioInformation2 o;
    ReadInto(o, path, {fast});
    EXPECT_EQ(o.Frequency(), 44100);
    EXPECT_EQ(o.Bitrate(), 128000);
    EXPECT_EQ(o.Channels(), 2);
    EXPECT_EQ(o.BitsPerSample(), 16);
    EXPECT_EQ(o.FormatTag(), 0);
    EXPECT_EQ(o.Samples(), 300 * 1152);
    EXPECT_EQ(o.Type(), FileTypeMpeg);
    EXPECT_EQ(Narrow(o.FormatString()), "MPEG 1.0 layer-3: 44,100 kHz Joint Stereo;  128 Kbps;");
  }
}

TEST(MpegScan, FormatTextsOfModesAndVersions) {
  struct Case {
    FrameKind kind;
    int channels;
    const char* text;
  } cases[] = {
      {{1, 3, 128, 44100, Mode::DualChannel}, 2, "MPEG 1.0 layer-3: 44,100 kHz Stereo;  128 Kbps;"},
      {{1, 3, 128, 44100, Mode::Stereo}, 2, "MPEG 1.0 layer-3: 44,100 kHz Stereo;  128 Kbps;"},
      {{1, 3, 64, 48000, Mode::Mono}, 1, "MPEG 1.0 layer-3: 48,000 kHz Mono;  64 Kbps;"},
      {{3, 3, 8, 8000, Mode::Mono}, 1, "MPEG 3.0 layer-3: 8,000 kHz Mono;  8 Kbps;"},
      {{2, 3, 32, 22050, Mode::Mono}, 1, "MPEG 2.0 layer-3: 22,050 kHz Mono;  32 Kbps;"},
      {{2, 2, 64, 16000, Mode::Stereo}, 2, "MPEG 2.0 layer-2: 16,000 kHz Stereo;  64 Kbps;"},
      {{1, 2, 192, 32000, Mode::JointStereo}, 2, "MPEG 1.0 layer-2: 32,000 kHz Joint Stereo;  192 Kbps;"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string path = dir.File("kind.mp3");
    WriteBytes(path, Frames(c.kind, 250));
    AudioInformation2 o;
    ReadInto(o, path);
    EXPECT_EQ(Narrow(o.FormatString()), c.text);
    EXPECT_EQ(o.Channels(), c.channels) << c.text;
    EXPECT_EQ(o.Frequency(), c.kind.sampleRate) << c.text;
  }
}

TEST(MpegScan, ThousandFrameDurations) {
  struct Case {
    FrameKind kind;
    int samples, duration;
  } cases[] = {
      {{1, 3, 128, 44100, Mode::JointStereo}, 1152000, 26122},
      {{2, 3, 64, 22050, Mode::JointStereo}, 576000, 26122},
      // Layer II frames carry 1152 samples in MPEG-2 as well.
      {{2, 2, 64, 22050, Mode::Stereo}, 1152000, 52245},
      {{3, 3, 32, 11025, Mode::Mono}, 576000, 52245},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string path = dir.File("thousand.mp3");
    WriteBytes(path, Frames(c.kind, 1000));
    for (bool fast : {true, false}) {
      AudioInformation2 o;
      ReadInto(o, path, {fast});
      EXPECT_EQ(o.Samples(), c.samples) << c.kind.version << "/" << c.kind.layer << " fast " << fast;
      EXPECT_EQ(o.Duration(), c.duration) << c.kind.version << "/" << c.kind.layer << " fast " << fast;
    }
  }
}

TEST(MpegScan, FourthLowFrameMovesTheMinimumAndSnappingHidesIt) {
  TempDir dir;
  // 196 at 128 and 4 at 96 vote; the 201st is recorded but does not vote.
  MpegAnalyzer a = Scan(dir, FramesWithRates(kCbr128, Rates({{196, 128}, {4, 96}, {1, 320}})));
  EXPECT_EQ(a.minBitrate, 128);
  EXPECT_EQ(a.maxBitrate, 128);
  EXPECT_EQ(a.avgBitrate, 128);
  EXPECT_EQ(a.avgFrameLength, 414);  // from the average 127 before snapping
  EXPECT_EQ(a.firstFrameOffset, 0);
}

TEST(MpegScan, OutlierCounters) {
  TempDir dir;
  {
    // Three low frames leave the minimum; the fourth high frame moves the maximum.
    MpegAnalyzer a = Scan(dir, FramesWithRates(kCbr128, Rates({{100, 128}, {3, 32}, {97, 160}, {1, 128}})));
    EXPECT_EQ(a.minBitrate, 128);
    EXPECT_EQ(a.maxBitrate, 160);
    EXPECT_EQ(a.avgBitrate, (100 * 128 + 3 * 32 + 97 * 160) / 200);
  }
  {
    // Far enough from both extremes: nothing snaps.
    MpegAnalyzer a = Scan(dir, FramesWithRates(kCbr128, Rates({{150, 128}, {50, 96}, {1, 96}})));
    EXPECT_EQ(a.minBitrate, 96);
    EXPECT_EQ(a.maxBitrate, 128);
    EXPECT_EQ(a.avgBitrate, 120);
  }
  {
    // The new extreme is the value of the fourth frame beyond the old one.
    MpegAnalyzer a = Scan(dir, FramesWithRates(kCbr128, Rates({{100, 128}, {3, 32}, {1, 64}, {97, 96}})));
    EXPECT_EQ(a.minBitrate, 64);
  }
}

TEST(MpegScan, VoteTieOrder) {
  TempDir dir;
  struct Case {
    FrameKind a, b;
    int sampleRate, layer, mode;
  } cases[] = {
      {{1, 3, 128, 44100, Mode::JointStereo}, {1, 3, 128, 32000, Mode::JointStereo}, 32000, 3, 3},
      {{1, 3, 128, 44100, Mode::JointStereo}, {1, 2, 128, 44100, Mode::JointStereo}, 44100, 2, 3},
      {{1, 3, 128, 44100, Mode::JointStereo}, {1, 3, 128, 44100, Mode::Mono}, 44100, 3, 1},
      {{1, 3, 128, 44100, Mode::JointStereo}, {1, 3, 128, 44100, Mode::Stereo}, 44100, 3, 2},
  };
  for (const Case& c : cases) {
    Bytes bytes;
    for (int i = 0; i < 101; ++i) {
      Append(bytes, Frame(c.a));
      Append(bytes, Frame(c.b));
    }
    MpegAnalyzer a = Scan(dir, bytes);
    EXPECT_EQ(a.sampleRate, c.sampleRate);
    EXPECT_EQ(a.layer, c.layer);
    EXPECT_EQ(a.channelMode, c.mode);
    EXPECT_EQ(a.firstFrameOffset, FrameBytes(c.a)) << "the first voter of the winning kind";
  }
}

TEST(MpegScan, NoStreamLeavesResetValues) {
  TempDir dir;
  FrameKind layer1{1, 1, 128, 44100, Mode::Stereo};
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"layer I", Frames(layer1, 300)},
      {"zero bytes", Bytes(50000, 0)},
      {"a single header", Frame(kCbr128)},
      {"an empty file", Bytes{}},
      {"text", TextBytes(std::string(5000, 'x'))},
  };
  for (const Case& c : cases) {
    std::string path = dir.File("none.mp3");
    WriteBytes(path, c.bytes);
    AudioInformation2 o;
    ReadInto(o, path);
    EXPECT_EQ(o.Frequency(), 0) << c.what;
    EXPECT_EQ(o.Bitrate(), 0) << c.what;
    EXPECT_EQ(o.Duration(), 0) << c.what;
    EXPECT_EQ(o.Channels(), 0) << c.what;
    EXPECT_EQ(o.BitsPerSample(), 0) << c.what;
    EXPECT_EQ(Narrow(o.FormatString()), "") << c.what;
    EXPECT_EQ(o.Size(), static_cast<std::int32_t>(c.bytes.size())) << c.what;
    EXPECT_EQ(o.Type(), FileTypeMpeg) << c.what;
    EXPECT_EQ(ProbeMpegFile(path), 0) << c.what;
  }
}

TEST(MpegScan, NoTagIsReadWithoutAStream) {
  TempDir dir;
  std::string path = dir.File("tag-only.mp3");
  Bytes bytes(4000, 0);
  Append(bytes, Id3v1Bytes({"Title", "Artist", "Album", "2001", "Comment", 3, 17}));
  WriteBytes(path, bytes);
  AudioInformation2 o;
  ReadInto(o, path);
  EXPECT_EQ(Narrow(o.infoTitle()), "");
  EXPECT_EQ(o.infoGenre(), 12);
}

TEST(MpegScan, LargeId3v2TagBeforeTheAudio) {
  TempDir dir;
  // False syncs of another kind inside the tag lose the vote.
  FrameKind other{1, 2, 192, 48000, Mode::Stereo};
  Bytes junk;
  for (int i = 0; i < 20; ++i) {
    Append(junk, Frame(other));
  }
  Bytes frames = Id3v2Frame("APIC", junk);
  Bytes bytes = Id3v2TagBytes(frames, 3000);
  std::size_t audioAt = bytes.size();
  Append(bytes, Frames(kCbr128, 400));
  MpegAnalyzer a = Scan(dir, bytes);
  EXPECT_EQ(a.firstFrameOffset, static_cast<std::int64_t>(audioAt));
  EXPECT_EQ(a.sampleRate, 44100);
  EXPECT_EQ(a.layer, 3);
}

TEST(MpegScan, GivesUpPastTheFirstMillionBytes) {
  TempDir dir;
  Bytes bytes(1009700, 0);  // beyond the block that straddles byte 1,000,000
  Append(bytes, Frames(kCbr128, 300));
  EXPECT_EQ(Scan(dir, bytes).firstFrameOffset, -1);
}

TEST(MpegScan, NeverLooksPastFourMillionBytes) {
  TempDir dir;
  // Three early frames keep the search going; the stream near byte 4,000,000 is never seen.
  FrameKind early{1, 2, 192, 48000, Mode::Stereo};
  Bytes bytes = Frames(early, 3);
  bytes.resize(3999000, 0);
  Append(bytes, Frames(kCbr128, 300));
  MpegAnalyzer a = Scan(dir, bytes);
  EXPECT_EQ(a.sampleRate, 48000);
  EXPECT_EQ(a.firstFrameOffset, 0);
}

TEST(MpegScan, ProbeNeedsTenFramesByTheEstimate) {
  TempDir dir;
  std::string path = dir.File("short.mp3");
  FrameKind layer2{1, 2, 192, 44100, Mode::Stereo};
  struct Case {
    Bytes bytes;
    int probe;
    VariantBool mp3, mp2;
  } cases[] = {
      {Frames(kCbr128, 9), 0, kFalse, kFalse},
      {Frames(kCbr128, 10), 3, kTrue, kFalse},
      {Frames(layer2, 9), 0, kFalse, kFalse},
      {Frames(layer2, 10), 2, kFalse, kTrue},
  };
  for (const Case& c : cases) {
    WriteBytes(path, c.bytes);
    EXPECT_EQ(ProbeMpegFile(path), c.probe);
    AudioInformation2 o;
    VariantBool mp3 = -7, mp2 = -7;
    EXPECT_EQ(o.IsMP3File(HostName(path), mp3), S_OK);
    EXPECT_EQ(o.IsMP2File(HostName(path), mp2), S_OK);
    EXPECT_EQ(mp3, c.mp3);
    EXPECT_EQ(mp2, c.mp2);
  }
}

TEST(MpegScan, AnalyzeResults) {
  TempDir dir;
  std::string path = dir.File("a.mp3");
  WriteBytes(path, Frames(kCbr128, 20));
  MpegAnalyzer found;
  EXPECT_EQ(AnalyzeMpegFile(path, 1, false, found), 0);
  EXPECT_EQ(found.frameCount, 20);
  WriteBytes(path, Bytes(3000, 0));
  MpegAnalyzer none;
  EXPECT_EQ(AnalyzeMpegFile(path, 1, false, none), 4);
  MpegAnalyzer missing;
  EXPECT_EQ(AnalyzeMpegFile(dir.File("missing.mp3"), 2, true, missing), 4);
}

TEST(MpegScan, WaveNamedMp3IsAnAudioFileButNoMpegOne) {
  TempDir dir;
  std::string path = dir.File("x.mp3");
  Bytes wave = TextBytes("RIFF");
  for (std::uint32_t v : {36u + 8000u}) {
    for (int i = 0; i < 4; ++i) wave.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  Append(wave, TextBytes("WAVEfmt "));
  Append(wave, Bytes{16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0});
  Append(wave, TextBytes("data"));
  Append(wave, Bytes{0x40, 0x1F, 0, 0});
  Append(wave, Bytes(8000, 0));
  WriteBytes(path, wave);
  AudioInformation2 o;
  VariantBool audio = 0, mp3 = 1;
  o.IsAudioFile(HostName(path), audio);
  o.IsMP3File(HostName(path), mp3);
  EXPECT_EQ(audio, kTrue);
  EXPECT_EQ(mp3, kFalse);
  EXPECT_EQ(o.Type(), FileTypeMpeg);
}

TEST(MpegScan, ProbeOfAMissingFile) {
  TempDir dir;
  EXPECT_EQ(ProbeMpegFile(dir.File("missing.mp3")), 0);
  AudioInformation2 o;
  VariantBool result = -7;
  EXPECT_NE(o.IsMP3File(HostName(dir.File("missing.mp3")), result), S_OK);
  EXPECT_EQ(result, kFalse);
}

}  // namespace
}  // namespace audioinfo::test
