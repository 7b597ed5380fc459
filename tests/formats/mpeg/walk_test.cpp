// The full walk: exact bit rates, the frame count, the dropped last two
// entries, the end at "TAG" and the resynchronisation.
#include <gtest/gtest.h>

#include "formats/mpeg/mpeg_analyzer.h"
#include "platform/byte_source.h"
#include "mpeg_fixture.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"

namespace audioinfo::test {
namespace {

const FrameKind kJoint{1, 3, 128, 44100, Mode::JointStereo, false};

std::vector<int> Alternating(int count, int a, int b) {
  std::vector<int> rates;
  for (int i = 0; i < count; ++i) rates.push_back(i % 2 ? b : a);
  return rates;
}

struct Walked {
  MpegAnalyzer analyzer;
  std::int64_t frames;
};

Walked Walk(const TempDir&, const Bytes& bytes) {
  MemoryByteSource source(bytes);
  Walked w;
  ScanFirstFrames(source, w.analyzer);
  w.frames = WalkAllFrames(source, w.analyzer);
  return w;
}

TEST(MpegWalk, AlternatingRates) {
  TempDir dir;
  std::string path = dir.File("alternating.mp3");
  WriteBytes(path, FramesWithRates(kJoint, Alternating(1000, 128, 160)));
  AudioInformation2 o;
  ReadInto(o, path);
  EXPECT_EQ(o.Bitrate(), 144000);
  EXPECT_EQ(Narrow(o.FormatString()), "MPEG 1.0 layer-3: 44,100 kHz Joint Stereo;  128-160 Kbps;  VBR");
  // The walk counts the frames: 1000 of 1152 samples.
  EXPECT_EQ(o.Samples(), 1152000);
  EXPECT_EQ(o.Duration(), 26122);
}

TEST(MpegWalk, DurationOfAQuietStartComesFromTheFrames) {
  TempDir dir;
  std::string path = dir.File("quiet-start.mp3");
  // 250 quiet frames at 32 kbit/s decide the estimate; 2000 loud ones follow.
  std::vector<int> rates(250, 32);
  rates.insert(rates.end(), 2000, 320);
  WriteBytes(path, FramesWithRates(kJoint, rates));
  AudioInformation2 walked, fast;
  ReadInto(walked, path);
  ReadInto(fast, path, {true});
  EXPECT_EQ(walked.Samples(), 2250 * 1152);
  EXPECT_GT(fast.Duration(), 4 * walked.Duration()) << "the estimate, with no Xing header to correct it";
  EXPECT_EQ(walked.Bitrate() / 1000, (250 * 32 + 1998 * 320 + 2248 / 2) / 2248);
}

TEST(MpegWalk, LastTwoEntriesDoNotCount) {
  TempDir dir;
  std::vector<int> rates(300, 128);
  rates.push_back(320);
  rates.push_back(32);
  Walked w = Walk(dir, FramesWithRates(kJoint, rates));
  EXPECT_EQ(w.frames, 302);
  EXPECT_EQ(w.analyzer.minBitrate, 128);
  EXPECT_EQ(w.analyzer.maxBitrate, 128);
  EXPECT_EQ(w.analyzer.avgBitrate, 128);
}

TEST(MpegWalk, TwoFramesKeepBoth) {
  TempDir dir;
  Walked w = Walk(dir, FramesWithRates(kJoint, {128, 160}));
  ASSERT_EQ(w.analyzer.firstFrameOffset, 0);
  EXPECT_EQ(w.frames, 2);
  EXPECT_EQ(w.analyzer.minBitrate, 128);
  EXPECT_EQ(w.analyzer.maxBitrate, 160);
  EXPECT_EQ(w.analyzer.avgBitrate, 144);
}

TEST(MpegWalk, EndsAtTag) {
  TempDir dir;
  Bytes bytes = Frames(kJoint, 300);
  Append(bytes, Id3v1Bytes({"T", "A", "B", "2000", "C", 1, 17}));
  FrameKind loud = kJoint;
  loud.bitrate = 320;
  Append(bytes, Frames(loud, 50));
  Walked w = Walk(dir, bytes);
  EXPECT_EQ(w.frames, 300);
  EXPECT_EQ(w.analyzer.maxBitrate, 128);
}

TEST(MpegWalk, ResynchronisesOverGarbage) {
  TempDir dir;
  Bytes bytes = Frames(kJoint, 300);
  Append(bytes, Bytes(777, 0x55));
  FrameKind loud = kJoint;
  loud.bitrate = 320;
  Append(bytes, Frames(loud, 300));
  Walked w = Walk(dir, bytes);
  EXPECT_EQ(w.frames, 600);
  EXPECT_EQ(w.analyzer.minBitrate, 128);
  EXPECT_EQ(w.analyzer.maxBitrate, 320);
}

TEST(MpegWalk, GivesUpAfterAHundredThousandStepsOfGarbage) {
  TempDir dir;
  Bytes bytes = Frames(kJoint, 300);
  Append(bytes, Bytes(150000, 0));
  Append(bytes, Frames(kJoint, 300));
  EXPECT_EQ(Walk(dir, bytes).frames, 300);
}

TEST(MpegWalk, FramesOfOtherKindsAreHoppedButNotCounted) {
  TempDir dir;
  Bytes bytes = Frames(kJoint, 300);
  Append(bytes, Frames(FrameKind{1, 3, 128, 48000, Mode::JointStereo}, 5));
  Append(bytes, Frames(kJoint, 300));
  EXPECT_EQ(Walk(dir, bytes).frames, 600);
}

TEST(MpegWalk, PaddedFramesAndMpeg2LayerTwoHopsLandOnFrames) {
  TempDir dir;
  struct Case {
    FrameKind kind;
  } cases[] = {
      {{1, 3, 128, 44100, Mode::JointStereo, true}},
      {{2, 2, 160, 24000, Mode::Stereo, true}},
      {{3, 2, 160, 8000, Mode::Mono, false}},  // 2880 bytes, the longest frame there is
      {{3, 3, 8, 8000, Mode::Mono, true}},
  };
  for (const Case& c : cases) {
    Bytes frame = Frame(c.kind);
    // Body bytes that look like headers halfway through catch a hop that lands inside.
    Bytes decoy = Frame(FrameKind{1, 3, 320, 32000, Mode::Stereo});
    std::copy_n(decoy.begin(), 4, frame.begin() + static_cast<std::ptrdiff_t>(frame.size() / 2));
    Bytes bytes;
    for (int i = 0; i < 400; ++i) Append(bytes, frame);
    Walked w = Walk(dir, bytes);
    EXPECT_EQ(w.frames, 400) << c.kind.version << "/" << c.kind.layer;
    EXPECT_EQ(w.analyzer.maxBitrate, c.kind.bitrate);
  }
}

// A first frame that carries a VBR header declaring `frames` frames and
// `bytes` bytes, of the given kind; at the header's place for the kind.
Bytes VbrFrame(const FrameKind& kind, std::size_t at, const char* magic, std::uint32_t frames, std::uint32_t bytes) {
  Bytes first = Frame(kind);
  std::copy_n(magic, 4, first.begin() + static_cast<std::ptrdiff_t>(at));
  auto put = [&](std::size_t where, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) first[where + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  if (std::string(magic) == "VBRI") {
    put(at + 10, bytes);
    put(at + 14, frames);
  } else {
    put(at + 4, 3);  // frame and byte counts present
    put(at + 8, frames);
    put(at + 12, bytes);
  }
  return first;
}

TEST(MpegWalk, XingFrameCountServesTheFastAnalysis) {
  TempDir dir;
  struct Case {
    FrameKind kind;
    std::size_t at;
    const char* magic;
  } cases[] = {
      {{1, 3, 128, 44100, Mode::JointStereo}, 4 + 32, "Xing"},
      {{1, 3, 128, 44100, Mode::Mono}, 4 + 17, "Info"},
      {{2, 3, 64, 22050, Mode::JointStereo}, 4 + 17, "Xing"},
      {{3, 3, 32, 11025, Mode::Mono}, 4 + 9, "Info"},
      {{1, 3, 128, 44100, Mode::JointStereo}, 36, "VBRI"},
  };
  for (const Case& c : cases) {
    std::vector<int> rates(250, 32);
    rates.insert(rates.end(), 1749, c.kind.version == 1 ? 320 : 160);
    // The header counts the audio frames after it, as encoders write it.
    Bytes bytes = VbrFrame(c.kind, c.at, c.magic, 1999, 0);
    Append(bytes, FramesWithRates(c.kind, rates));
    std::string path = dir.File("xing.mp3");
    WriteBytes(path, bytes);
    AudioInformation2 fast, walked;
    ReadInto(fast, path, {true});
    ReadInto(walked, path);
    int perFrame = c.kind.version == 1 ? 1152 : 576;
    EXPECT_EQ(fast.Samples(), 1999 * perFrame) << c.magic;
    EXPECT_EQ(walked.Samples(), 1999 * perFrame) << c.magic << ": the header's frame carries no audio";
  }
}

TEST(MpegWalk, VbrHeaderGivesTheFastAverage) {
  // Also when the header's average lies a few kbit/s above the first
  // frames' rate (LAME's -V files of quiet music start at the lowest rate):
  // the snapping of near-constant rates must not undo it.
  TempDir dir;
  const FrameKind kind{1, 3, 128, 44100, Mode::JointStereo};
  struct Case {
    const char* magic;
    int lowFrames, low, highFrames, high;
    const char* format;  // when the first 200 frames are all at one rate
  } cases[] = {
      {"Xing", 300, 32, 700, 320, nullptr},
      {"VBRI", 300, 32, 700, 320, nullptr},
      {"Xing", 900, 48, 100, 96, "MPEG 1.0 layer-3: 44,100 kHz Joint Stereo;  53 Kbps;"},
  };
  for (const Case& c : cases) {
    std::vector<int> rates(static_cast<std::size_t>(c.lowFrames), c.low);
    rates.insert(rates.end(), static_cast<std::size_t>(c.highFrames), c.high);
    const Bytes audio = FramesWithRates(kind, rates);
    Bytes bytes = VbrFrame(kind, 36, c.magic, 1000, static_cast<std::uint32_t>(audio.size()));
    Append(bytes, audio);
    std::string path = dir.File("vbr.mp3");
    WriteBytes(path, bytes);
    AudioInformation2 fast, walked;
    ReadInto(fast, path, {true});
    ReadInto(walked, path);
    const double seconds = 1000 * 1152 / 44100.0;
    const int expected = static_cast<int>(audio.size() * 8 / seconds / 1000 + 0.5);
    EXPECT_EQ(fast.Bitrate(), expected * 1000) << c.magic << ": not the first frames' " << c.low << " kbit/s";
    if (c.format) {
      EXPECT_EQ(Narrow(fast.FormatString()), c.format);
    }
    EXPECT_EQ(fast.Samples(), 1000 * 1152);
    EXPECT_EQ(walked.Samples(), 1000 * 1152);
  }
}

TEST(MpegWalk, VbrHeaderCountsThatCantBeAreIgnored) {
  TempDir dir;
  const FrameKind kind{1, 3, 128, 44100, Mode::JointStereo};
  for (std::uint32_t declared : {0u, 0xFFFFFFFFu, 3000000u}) {
    Bytes bytes = VbrFrame(kind, 36, "Xing", declared, 0);
    Append(bytes, Frames(kind, 500));
    std::string path = dir.File("count.mp3");
    WriteBytes(path, bytes);
    AudioInformation2 fast;
    ReadInto(fast, path, {true});
    EXPECT_EQ(fast.Samples(), 500 * 1152) << declared << ": the estimate";
    EXPECT_GE(fast.Duration(), 0);
  }
}

TEST(MpegWalk, XingFrameOfAnotherModeBeforeTheStream) {
  // Encoders may give the Xing frame a mode of its own (stereo before a joint
  // stereo stream): it loses the vote but still declares the count.
  TempDir dir;
  FrameKind info{1, 3, 64, 48000, Mode::Stereo};
  std::vector<int> rates(250, 32);
  rates.insert(rates.end(), 1749, 320);
  Bytes bytes = VbrFrame(info, 36, "Xing", 1999, 0);
  Append(bytes, FramesWithRates(FrameKind{1, 3, 128, 48000, Mode::JointStereo}, rates));
  std::string path = dir.File("xing-mode.mp3");
  WriteBytes(path, bytes);
  AudioInformation2 fast;
  ReadInto(fast, path, {true});
  EXPECT_EQ(fast.Samples(), 1999 * 1152);
  EXPECT_EQ(Narrow(fast.FormatString()).rfind("MPEG 1.0 layer-3: 48,000 kHz Joint Stereo;", 0), 0u);
}

}  // namespace
}  // namespace audioinfo::test

namespace audioinfo::test {
namespace {

// Records every read made through it.
class RecordingSource final : public ByteSource {
 public:
  explicit RecordingSource(const ByteSource& inner) : inner_(inner) {}
  std::int64_t Size() const override { return inner_.Size(); }
  std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) const override {
    reads.push_back({offset, static_cast<std::int64_t>(count)});
    return inner_.ReadAt(offset, buffer, count);
  }
  mutable std::vector<std::pair<std::int64_t, std::int64_t>> reads;

 private:
  const ByteSource& inner_;
};

TEST(MpegWalk, ScanAndWalkReadEveryByteOfTheAudioOnceAndNoEmptyReads) {
  // Over a megabyte of audio between two tags: more than one window of it.
  Bytes bytes = Id3v2TagBytes(Id3v23Frame("TIT2", EncodedText(0, {u"Title"})), 100);
  const auto audioStart = static_cast<std::int64_t>(bytes.size());
  std::vector<int> rates;
  for (int i = 0; i < 4000; ++i) rates.push_back(i % 3 == 0 ? 320 : 128);
  Append(bytes, FramesWithRates(kJoint, rates));
  const auto audioEnd = static_cast<std::int64_t>(bytes.size());
  Append(bytes, Id3v1Bytes({"T", "A", "B", "2000", "C", 1, 17}));
  MemoryByteSource memory(bytes);
  for (bool fast : {false, true}) {
    RecordingSource source(memory);
    AudioState state;
    state.mp3FastAnalysis = fast ? 1 : 0;
    ReadMpegFile(state, source);
    if (!fast) {
      EXPECT_EQ(state.Samples, 4000 * 1152);
    }
    std::vector<int> timesRead(bytes.size(), 0);
    for (auto [offset, count] : source.reads) {
      EXPECT_GT(count, 0) << "a read of nothing at " << offset;
      EXPECT_TRUE(offset >= audioStart || offset + count <= audioStart) << "the scan reads no tag bytes";
      for (std::int64_t i = offset; i < std::min<std::int64_t>(offset + count, audioEnd); ++i) {
        ++timesRead[static_cast<std::size_t>(i)];
      }
    }
    // The tags are looked for in the first 10 bytes after the ID3v2 tag and
    // the last 160 of the file.
    for (std::int64_t i = audioStart + 10; i < audioEnd - 32; ++i) {
      ASSERT_LE(timesRead[static_cast<std::size_t>(i)], 1) << "byte " << i << (fast ? " fast" : " walk");
      if (!fast) {
        ASSERT_EQ(timesRead[static_cast<std::size_t>(i)], 1) << "byte " << i;
      }
    }
  }
}

}  // namespace
}  // namespace audioinfo::test
