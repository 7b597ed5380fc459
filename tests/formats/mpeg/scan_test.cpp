// The fast scan: the vote, the outlier counters, the snapping, the estimate
// and the limits of the search.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "formats/mpeg/mpeg_analyzer.h"
#include "platform/byte_source.h"
#include "mpeg_fixture.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"

namespace audioinfo::test {
namespace {

const FrameKind kCbr128{1, 3, 128, 44100, Mode::JointStereo, false};

MpegAnalyzer Scan(const TempDir&, const Bytes& bytes) {
  MemoryByteSource source(bytes);
  MpegAnalyzer a;
  ScanFirstFrames(source, a);
  return a;
}

int Probe(const Bytes& bytes) {
  MemoryByteSource source(bytes);
  return ProbeMpegFile(source);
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

// count frames padded as encoders pad a constant rate: a frame gets the
// padding byte whenever the stream's bytes fall behind rate x time.
Bytes PaddedAsEncodersPad(FrameKind kind, int count) {
  const std::int64_t perFrame = (kind.layer == 3 && kind.version > 1 ? 72000 : 144000) * std::int64_t{kind.bitrate};
  Bytes out;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t length = (i + 1) * perFrame / kind.sampleRate - i * perFrame / kind.sampleRate;
    kind.padding = length > perFrame / kind.sampleRate;
    Append(out, Frame(kind));
  }
  return out;
}

TEST(MpegScan, EstimateOfAPaddedConstantRateIsTheFrameCount) {
  // No Xing or Info frame (ffmpeg's -write_xing 0, LAME at rates too low
  // for one): the fast analysis counts the padding bytes in, as ffprobe's
  // bytes over bit rate does; leaving them out added 1.4 s to ten minutes.
  TempDir dir;
  const FrameKind kinds[] = {
      kCbr128,
      {2, 3, 32, 22050, Mode::JointStereo},
      {3, 3, 16, 11025, Mode::Mono},
      {1, 2, 192, 44100, Mode::Stereo},
  };
  for (const FrameKind& kind : kinds) {
    const std::string path = dir.File("padded.mp3");
    WriteBytes(path, PaddedAsEncodersPad(kind, 3000));
    AudioInformation2 fast, walked;
    ReadInto(fast, path, {true});
    ReadInto(walked, path);
    const int perFrame = kind.layer == 3 && kind.version > 1 ? 576 : 1152;
    EXPECT_EQ(walked.Samples(), 3000 * perFrame) << kind.sampleRate;
    EXPECT_EQ(fast.Samples(), 3000 * perFrame) << kind.sampleRate << " fast";
  }
}

// A stream of one frame repeated to any length, made as it is read.
class RepeatedFrameSource final : public ByteSource {
 public:
  RepeatedFrameSource(Bytes frame, std::int64_t frames) : frame_(std::move(frame)), frames_(frames) {}
  std::int64_t Size() const override { return frames_ * static_cast<std::int64_t>(frame_.size()); }
  std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) const override {
    const std::int64_t n = std::clamp<std::int64_t>(Size() - offset, 0, static_cast<std::int64_t>(count));
    auto* out = static_cast<std::uint8_t*>(buffer);
    const auto length = static_cast<std::int64_t>(frame_.size());
    for (std::int64_t i = 0; i < n; ++i) out[i] = frame_[static_cast<std::size_t>((offset + i) % length)];
    return n;
  }

 private:
  Bytes frame_;
  std::int64_t frames_;
};

TEST(MpegScan, DurationOfAStreamLongerThanTheSampleCountHolds) {
  // A 20-hour audiobook at 44.1 kHz has more samples than 32 bits hold; its
  // duration in ms still fits and is not cut to the 13.5 hours they do hold.
  const FrameKind kind{1, 3, 32, 44100, Mode::Mono};
  const std::int64_t frames = 20LL * 3600 * 44100 / 1152;
  RepeatedFrameSource source(Frame(kind), frames);
  AudioState state;
  state.mp3FastAnalysis = 1;
  ReadMpegFile(state, source);
  EXPECT_EQ(state.Samples, INT32_MAX);
  EXPECT_EQ(state.Duration, static_cast<std::int32_t>((frames * 1152 * 1000 + 22050) / 44100));
  EXPECT_GT(state.Duration, 19 * 3600 * 1000);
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
    // Two runs of 50 voters each: the last frame of a run chains into
    // nothing of its kind, unless only the mode differs.
    const bool sameStream = c.a.sampleRate == c.b.sampleRate && c.a.layer == c.b.layer;
    Bytes bytes = Frames(c.a, 51);
    const std::size_t bAt = bytes.size();
    Append(bytes, Frames(c.b, sameStream ? 52 : 51));
    MpegAnalyzer a = Scan(dir, bytes);
    EXPECT_EQ(a.sampleRate, c.sampleRate);
    EXPECT_EQ(a.layer, c.layer);
    EXPECT_EQ(a.channelMode, c.mode);
    // The stream starts at its first frame of the winner's version, layer and
    // frequency, in whatever channel mode.
    EXPECT_EQ(a.firstFrameOffset, sameStream ? 0 : static_cast<std::int64_t>(bAt));
  }
}

TEST(MpegScan, OnlyChainedHeadersVote) {
  TempDir dir;
  // Sync patterns of another kind scattered through garbage, none where the
  // one before it ends: they outnumber the stream's frames, and lose.
  FrameKind fake{3, 3, 8, 12000, Mode::Mono};
  Bytes garbage;
  for (int i = 0; i < 300; ++i) {
    Append(garbage, Frame(fake));
    Append(garbage, Bytes(37, 0x11));
  }
  Bytes bytes = garbage;
  const std::size_t audioAt = bytes.size();
  Append(bytes, Frames(kCbr128, 40));
  MpegAnalyzer a = Scan(dir, bytes);
  EXPECT_EQ(a.sampleRate, 44100);
  EXPECT_EQ(a.firstFrameOffset, static_cast<std::int64_t>(audioAt));
  // The garbage alone holds no stream.
  EXPECT_EQ(Scan(dir, garbage).firstFrameOffset, -1);
}

TEST(MpegScan, ChannelModeChangingMidStreamCountsEveryFrame) {
  TempDir dir;
  std::string path = dir.File("modes.mp3");
  FrameKind stereo = kCbr128;
  stereo.mode = Mode::Stereo;
  Bytes bytes = Frames(kCbr128, 90);
  Append(bytes, Frames(stereo, 110));
  WriteBytes(path, bytes);
  for (bool fast : {true, false}) {
    AudioInformation2 o;
    ReadInto(o, path, {fast});
    EXPECT_EQ(o.Samples(), 200 * 1152) << "fast " << fast;
    EXPECT_EQ(Narrow(o.FormatString()), "MPEG 1.0 layer-3: 44,100 kHz Stereo;  128 Kbps;");
  }
}

TEST(MpegScan, TagsAtTheEndAreNoAudio) {
  TempDir dir;
  // An APEv2 tag full of sync patterns, then an ID3v1 tag.
  Bytes items;
  for (int i = 0; i < 40; ++i) Append(items, Frames(FrameKind{1, 2, 192, 48000, Mode::Stereo}, 1));
  Bytes footer = TextBytes("APETAGEX");
  const std::uint32_t apeSize = static_cast<std::uint32_t>(items.size() + 32);
  for (std::uint32_t v : {2000u, apeSize, 1u, 0u}) {
    for (int i = 0; i < 4; ++i) footer.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  Append(footer, Bytes(8, 0));
  Bytes bytes = Frames(kCbr128, 30);
  Append(bytes, items);
  Append(bytes, footer);
  Append(bytes, Id3v1Bytes({"T", "A", "B", "2000", "C", 1, 17}));
  std::string path = dir.File("ape.mp3");
  WriteBytes(path, bytes);
  for (bool fast : {true, false}) {
    AudioInformation2 o;
    ReadInto(o, path, {fast});
    EXPECT_EQ(o.Samples(), 30 * 1152) << "fast " << fast;
    EXPECT_EQ(o.Frequency(), 44100);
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
      // A whole frame alone is a stream (ShortMpegStreams); a header whose frame the file cuts is not.
      {"a single header cut short", [] { Bytes b = Frame(kCbr128); b.resize(b.size() / 2); return b; }()},
      {"an empty file", Bytes{}},
      {"text", TextBytes(std::string(5000, 'x'))},
  };
  for (const Case& c : cases) {
    std::string path = dir.File("none.mp3");
    WriteBytes(path, c.bytes);
    AudioInformation2 o;
    o.put_DiagnosticsEnabled(true);
    ReadInto(o, path);
    ASSERT_FALSE(o.Findings().empty()) << c.what;
    EXPECT_EQ(o.Findings().back().code, "no-mpeg-frame") << c.what;
    EXPECT_EQ(o.Frequency(), 0) << c.what;
    EXPECT_EQ(o.Bitrate(), 0) << c.what;
    EXPECT_EQ(o.Duration(), 0) << c.what;
    EXPECT_EQ(o.Channels(), 0) << c.what;
    EXPECT_EQ(o.BitsPerSample(), 0) << c.what;
    EXPECT_EQ(Narrow(o.FormatString()), "") << c.what;
    EXPECT_EQ(o.Size(), static_cast<std::int32_t>(c.bytes.size())) << c.what;
    EXPECT_EQ(o.Type(), FileTypeMpeg) << c.what;
    EXPECT_EQ(Probe(c.bytes), 0) << c.what;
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
  Bytes frames = Id3v23Frame("APIC", junk);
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
  // Three early frames keep the search going; the stream from byte 4,000,000 on is never seen.
  FrameKind early{1, 2, 192, 48000, Mode::Stereo};
  Bytes bytes = Frames(early, 3);
  bytes.resize(4000000, 0);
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
    EXPECT_EQ(Probe(c.bytes), c.probe);
    AudioInformation2 o;
    VariantBool mp3 = -7, mp2 = -7;
    EXPECT_EQ(o.IsMP3File(HostName(path), mp3), S_OK);
    EXPECT_EQ(o.IsMP2File(HostName(path), mp2), S_OK);
    EXPECT_EQ(mp3, c.mp3);
    EXPECT_EQ(mp2, c.mp2);
  }
}

TEST(MpegScan, AnalyzeResults) {
  Diagnostics diagnostics;
  Bytes frames = Frames(kCbr128, 20);
  MemoryByteSource stream(frames);
  MpegAnalyzer found;
  EXPECT_EQ(AnalyzeMpegFile(stream, Mp3TagChoice::Id3v1, false, found, diagnostics), 0);
  EXPECT_EQ(found.frameCount, 20);
  Bytes zeros(3000, 0);
  MemoryByteSource empty(zeros);
  MpegAnalyzer none;
  EXPECT_EQ(AnalyzeMpegFile(empty, Mp3TagChoice::Id3v1, false, none, diagnostics), 4);
}

TEST(MpegScan, ReadsFailingPartWayEndTheAnalysisCleanly) {
  Bytes bytes = Id3v2TagBytes(Id3v2TextFrame("TIT2", "Title"), 100);
  Append(bytes, Frames(kCbr128, 2000));
  MemoryByteSource memory(bytes);
  FailingByteSource counting(memory, 1000);
  AudioState whole;
  whole.mp3TagInfoVersion = 2;
  ReadMpegFile(whole, counting);
  ASSERT_EQ(counting.ioError(), 0);
  for (std::int64_t reads = 0; reads < counting.readsMade(); ++reads) {
    FailingByteSource failing(memory, reads);
    AudioState state;
    state.mp3TagInfoVersion = 2;
    ReadMpegFile(state, failing);
    EXPECT_GE(state.Duration, 0) << reads;
    EXPECT_LE(state.Samples, whole.Samples) << reads;
    EXPECT_NE(failing.ioError(), 0) << reads;
  }
}

TEST(MpegScan, ContainersCarryingMpegFramesAreNoMpegFiles) {
  using namespace std::literals;
  // A RIFF WAVE of MPEG Layer III data, an Ogg page, an ASF header, a
  // Musepack stream header, an MP4 file type box and a Matroska header,
  // each before real MPEG frames.
  const Bytes asf = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  for (const Bytes& start : {TextBytes("RIFF\x10\x27\0\0WAVEfmt "), TextBytes("OggS\0\2"), asf, TextBytes("MP+\x07"),
                             TextBytes("MPCKSH"), TextBytes("\0\0\0\x18" "ftypisom"sv),
                             TextBytes("\x1A\x45\xDF\xA3\x9F\x42\x86\x81")}) {
    Bytes bytes = start;
    Append(bytes, Frames(kCbr128, 100));
    EXPECT_EQ(Probe(bytes), 0) << std::string(start.begin(), start.begin() + 4);
  }
  EXPECT_EQ(Probe(Frames(kCbr128, 100)), 3);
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
  AudioInformation2 o;
  VariantBool result = -7;
  EXPECT_NE(o.IsMP3File(HostName(dir.File("missing.mp3")), result), S_OK);
  EXPECT_EQ(result, kFalse);
}

}  // namespace
}  // namespace audioinfo::test
