// Files made by oggenc, read and rewritten by us, checked with ffprobe,
// ogginfo, vorbiscomment and oggdec.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_comment_rewriter.h"
#include "formats/ogg/ogg_vorbis_reader.h"
#include "support/ogg_tools.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Encodes synthetic PCM with oggenc into a temporary directory, reads the result through
// ReadOggVorbisFile into an AudioState and compares its fields with ffprobe's answers. The same
// state, with some fields changed, then goes to WriteOggVorbisFile, which saves over the file at
// that path. For this reason the PCM to compare with is decoded ahead of the save. Afterwards
// vorbiscomment shows the comments, ogginfo the structure and a second decode the sound.
bool HaveTools() {
  for (const char* tool : {"oggenc", "oggdec", "ogginfo", "vorbiscomment", "ffprobe"}) {
    if (!HaveTool(tool)) return false;
  }
  return true;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in; inside a
// helper it would leave the test body running.
#define REQUIRE_TOOLS()                                                                         \
  if (!HaveTools()) GTEST_SKIP() << "needs oggenc, oggdec, ogginfo, vorbiscomment (vorbis-tools) " \
                                    "and ffprobe (ffmpeg)"

// Nothing is escaped: a single quote inside the string would end the quoting early, so pass only
// paths known to have none.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Encodes a tone of the given shape with oggenc from raw 16-bit PCM.
std::string MakeWithOggenc(const TempDir& dir, const std::string& name, int channels, int rate, double seconds,
                           const std::string& tags) {
  std::string raw = dir.File(name + ".raw");
  Bytes pcm;
  auto frames = static_cast<std::size_t>(seconds * rate);
  std::uint32_t noise = 99;
  for (std::size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      // The fixed seed and unsigned wraparound give the same noise in each run. Its top byte times
      // 4 adds 0 to 1020 to the tone, so the sum stays below about 10020 and fits 16 bits.
      noise = noise * 1664525u + 1013904223u;
      double v = 9000 * std::sin(2 * M_PI * (200.0 + 50 * c) * static_cast<double>(i) / rate) +
                 static_cast<double>(noise >> 24) * 4;
      auto s = static_cast<std::int16_t>(v);
      // Low byte first, which is what oggenc takes raw input to be when no byte order is given.
      pcm.push_back(static_cast<std::uint8_t>(s & 0xFF));
      pcm.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
  }
  WriteBytes(raw, pcm);
  std::string out = dir.File(name);
  int status = 0;
  // Raw PCM has no header, so channels and rate must be told. The tags go in unquoted, as they
  // hold several options with quotes of their own.
  RunCommand("oggenc -Q -r --raw-bits=16 --raw-chan=" + std::to_string(channels) + " --raw-rate=" +
                 std::to_string(rate) + " -q 0 " + tags + " -o " + Quote(out) + " " + Quote(raw),
             &status);
  EXPECT_EQ(status, 0);
  return out;
}

std::string Probe(const std::string& path, const std::string& entry) {
  // nw=1 and nk=1 drop the section lines and the key, leaving the bare value that the tests
  // compare as a string.
  std::string value = RunCommand("ffprobe -v error -select_streams a:0 -show_entries stream=" + entry +
                                 " -of default=nw=1:nk=1 " + Quote(path));
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

Bytes Decoded(const std::string& path, const TempDir& dir) { return DecodeWithOggdec(path, dir); }

// The name becomes the end of the test's name, so it may hold only letters, digits and
// underscores.
struct EncodedCase {
  const char* name;
  int channels;
  int rate;
};

class OggInteropTest : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(OggInteropTest, ReadsAsPeersDoAndRewritesCleanly) {
  REQUIRE_TOOLS();
  const EncodedCase& c = GetParam();
  TempDir dir;
  std::string path = MakeWithOggenc(dir, "song.ogg", c.channels, c.rate, 1.5,
                                    "-t 'Old Title' -a 'Old Artist' -c 'date=1987' -c 'tracknumber=4' -c 'custom=x'");
  AudioState state;
  state.Type = FileTypeOggVorbis;
  ReadOggVorbisFile(state, path);
  ASSERT_EQ(state.Type, FileTypeOggVorbis);
  EXPECT_EQ(std::to_string(state.Frequency), Probe(path, "sample_rate"));
  EXPECT_EQ(std::to_string(state.Channels), Probe(path, "channels"));
  EXPECT_EQ(std::to_string(state.Samples), Probe(path, "duration_ts"));
  // The length is exact, not rounded to a Vorbis block: 1.5 s at 44100 Hz is 66150 samples.
  EXPECT_EQ(state.Samples, static_cast<std::int32_t>(1.5 * c.rate));
  EXPECT_EQ(state.infoTitle, u"Old Title");
  EXPECT_EQ(state.infoYear, 1987);
  EXPECT_EQ(state.infoTrack, 4);

  Bytes pcmBefore = Decoded(path, dir);
  state.infoTitle = u"New Title";
  // The file has no album or comment yet, so these two are appended, while the title replaces an
  // entry.
  state.infoAlbum = u"An Album";
  // The old comments are a few dozen bytes; 8000 more lengthen the packet by at least 31 segments
  // of 255 bytes.
  state.infoComments = AutomationString(std::u16string(8000, u'z'));
  WriteOggVorbisFile(state, path);

  ExpectOgginfoClean(path, 1);
  // What was not changed stays as oggenc wrote it; a changed comment keeps its place and
  // key spelling, new ones follow.
  EXPECT_EQ(RunCommand("vorbiscomment -l " + Quote(path)),
            "date=1987\ntracknumber=4\ncustom=x\ntitle=New Title\nartist=Old Artist\nAlbum=An Album\nComment=" +
                std::string(8000, 'z') + "\n");
  EXPECT_EQ(Decoded(path, dir), pcmBefore);
  EXPECT_EQ(Probe(path, "duration_ts"), std::to_string(state.Samples));
}

INSTANTIATE_TEST_SUITE_P(Encoders, OggInteropTest,
                         ::testing::Values(EncodedCase{"Mono44k", 1, 44100}, EncodedCase{"Stereo44k", 2, 44100},
                                           EncodedCase{"SixChannels48k", 6, 48000}, EncodedCase{"Mono8k", 1, 8000}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(OggInteropChainTest, ChainedFileKeepsItsLinks) {
  REQUIRE_TOOLS();
  TempDir dir;
  std::string first = MakeWithOggenc(dir, "a.ogg", 1, 8000, 2.0, "-t First");
  std::string second = MakeWithOggenc(dir, "b.ogg", 2, 44100, 1.0, "-t Second -a 'Second Artist'");
  std::string path = dir.File("chain.ogg");
  // Ogg files joined end to end form a chained stream, each link with its own headers.
  Bytes chained = ReadBytes(first);
  Bytes tail = ReadBytes(second);
  chained.insert(chained.end(), tail.begin(), tail.end());
  WriteBytes(path, chained);

  AudioState state;
  state.Type = FileTypeOggVorbis;
  ReadOggVorbisFile(state, path);
  EXPECT_EQ(std::to_string(state.Frequency), Probe(first, "sample_rate"));
  EXPECT_EQ(std::to_string(state.Channels), Probe(first, "channels"));
  // Samples are added across links even though the rates differ: 2 s at 8000 Hz and 1 s at 44100
  // Hz give 16000 + 44100 = 60100.
  EXPECT_EQ(std::to_string(state.Samples),
            std::to_string(std::stoi(Probe(first, "duration_ts")) + std::stoi(Probe(second, "duration_ts"))));
  EXPECT_EQ(state.infoTitle, u"First");

  Bytes pcmBefore = Decoded(path, dir);
  state.infoTitle = u"Renamed";
  WriteOggVorbisFile(state, path);
  ExpectOgginfoClean(path, 2);
  // The listing shows the first link's comments; the second link's title and artist do not appear
  // in it.
  EXPECT_EQ(RunCommand("vorbiscomment -l " + Quote(path)), "title=Renamed\n");
  EXPECT_EQ(Decoded(path, dir), pcmBefore);
  Bytes after = ReadBytes(path);
  ASSERT_GE(after.size(), tail.size());
  // Compared from the end, because the new title may change the first link's length and move the
  // second.
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), after.end() - static_cast<std::ptrdiff_t>(tail.size())))
      << "the second link is copied unchanged";
}

}  // namespace
}  // namespace audioinfo::test
