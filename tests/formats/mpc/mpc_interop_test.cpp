// Our builders' streams and our tags as other readers see them: ffprobe's
// Musepack demuxer (stream version 7 only), mutagen's Musepack reader
// (versions 4 to 7) and mutagen's and exiftool's ID3v1 readers.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include "audioinfo/audio_information.h"
#include "formats/mpc/mpc_stream.h"
#include "support/mpc_builder.h"
#include "support/peer_tools.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Writes generated streams and tagged files to a temporary directory, hands them to outside
// programs through a shell command and compares the printed text with what OpenMpcStream returned
// or with the values that were set. The stream tests are parameterised by a table row that picks
// the builder and its header fields; the tag tests share one helper that tags a fresh stream. A
// test whose tool is not installed is skipped, not failed.
struct StreamCase {
  const char* name;
  bool sv7;
  unsigned version;
  unsigned frequencyIndex;
  std::uint32_t frames;
  std::size_t fileSize;
};

// GoogleTest finds this by the parameter's type and prints the case name in messages instead of
// the struct's raw bytes.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

const StreamCase kSv7Streams[] = {
    {"sv7_44100", true, 7, 0, 2000, 60000},  {"sv7_48000", true, 7, 1, 1500, 50000},
    {"sv7_37800", true, 7, 2, 900, 30000},   {"sv7_32000", true, 7, 3, 700, 25000},
};
// The frames value is the count stored in the header. Versions 5 and 4 are read as one less, so
// 1201 gives 1200 and 801 gives 800.
const StreamCase kOlderStreams[] = {
    {"sv6", false, 6, 0, 1200, 40000},
    {"sv5", false, 5, 0, 1201, 40000},
    {"sv4", false, 4, 0, 801, 30000},
};

class MpcInteropStreams : public ::testing::TestWithParam<StreamCase> {
 protected:
  std::string MakeFile() {
    const StreamCase& c = GetParam();
    std::string path = dir_.File(std::string(c.name) + ".mpc");
    if (c.sv7) {
      Sv7Header h;
      h.frames = c.frames;
      h.frequencyIndex = c.frequencyIndex;
      WriteBytes(path, Sv7Stream(h, c.fileSize));
    } else {
      Sv456Header h;
      h.version = c.version;
      h.frames = c.frames;
      WriteBytes(path, Sv456Stream(h, c.fileSize));
    }
    return path;
  }
  TempDir dir_;
};

TEST_P(MpcInteropStreams, MutagenAgreesOnVersionRateAndFrames) {
  std::string python = MutagenPython();
  if (python.empty()) GTEST_SKIP() << "python3 with mutagen (python3-mutagen) is not installed";
  std::string path = MakeFile();
  MpcStreamInfo ours;
  ASSERT_EQ(OpenMpcStream(path, ours), 0);

  int status = -1;
  std::string out = RunCommand(python +
                                   " -c 'import sys, mutagen.musepack as m; i = m.Musepack(sys.argv[1]).info; "
                                   "print(\"version=%d\\nrate=%d\\nlength=%r\" % (i.version, i.sample_rate, i.length))' '" +
                                   path + "'",
                               &status);
  ASSERT_EQ(status, 0) << out;
  auto kv = KeyValues(out);
  // operator[] gives an empty string for a missing key, and stoul then throws, so a line that was
  // not printed fails the test.
  EXPECT_EQ(std::stoul(kv["version"]), ours.streamVersion);
  EXPECT_EQ(std::stoi(kv["rate"]), ours.frequency);
  // mutagen's length leaves out half a frame of decoder delay.
  double frames = (std::stod(kv["length"]) * ours.frequency + 576) / 1152;
  // For 2000 frames at 44100 Hz mutagen gives (2000 * 1152 - 576) / 44100, about 52.232 seconds;
  // the line above turns that back into 2000, and rounding takes up the floating-point error.
  EXPECT_EQ(std::llround(frames), static_cast<long long>(ours.frameCount));
}

// ffprobe's demuxer reads stream version 7 only.
using MpcInteropSv7Streams = MpcInteropStreams;

TEST_P(MpcInteropSv7Streams, FfprobeAgreesOnRateAndFrames) {
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe (ffmpeg) is not installed";
  std::string path = MakeFile();
  MpcStreamInfo ours;
  ASSERT_EQ(OpenMpcStream(path, ours), 0);

  int status = -1;
  std::string out = RunCommand(
      "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,duration_ts,channels "
      "-of default=nw=1 '" + path + "'",
      &status);
  ASSERT_EQ(status, 0) << out;
  auto kv = KeyValues(out);
  EXPECT_EQ(kv["codec_name"], "musepack7");
  EXPECT_EQ(std::stoi(kv["sample_rate"]), ours.frequency);
  EXPECT_EQ(std::stoi(kv["channels"]), 2);
  // The stream's time base is one frame.
  EXPECT_EQ(std::stoull(kv["duration_ts"]), ours.frameCount);
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within a table.
std::string CaseName(const ::testing::TestParamInfo<StreamCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Sv7, MpcInteropStreams, ::testing::ValuesIn(kSv7Streams), CaseName);
INSTANTIATE_TEST_SUITE_P(Sv456, MpcInteropStreams, ::testing::ValuesIn(kOlderStreams), CaseName);
// The alias gives the ffprobe test a suite name of its own, so that it can be instantiated without
// the older streams, which the fixture's other suite also runs.
INSTANTIATE_TEST_SUITE_P(Sv7, MpcInteropSv7Streams, ::testing::ValuesIn(kSv7Streams), CaseName);

class MpcInteropTags : public ::testing::Test {
 protected:
  // A stream tagged through the object with the given track number.
  std::string WriteTagged(std::int16_t track) {
    std::string path = dir_.File("tagged.mpc");
    Sv7Header h;
    h.frames = 500;
    // The stream is written anew on each call, so no tag from an earlier track number is left in
    // the file.
    WriteBytes(path, Sv7Stream(h, 20000));
    AudioInformation2 object;
    EXPECT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
    object.put_infoTitle(U16("A Title"));
    object.put_infoArtist(U16("Some Artist"));
    object.put_infoAlbum(U16("The Album"));
    object.put_infoComments(U16("a comment"));
    object.put_infoYear(1999);
    object.put_infoTrack(track);
    object.put_infoGenre(17);
    EXPECT_EQ(object.SetAudioInformation(HostName(path)), S_OK);
    return path;
  }
  TempDir dir_;
};

TEST_F(MpcInteropTags, MutagenReadsOurTag) {
  std::string python = MutagenPython();
  if (python.empty()) GTEST_SKIP() << "python3 with mutagen (python3-mutagen) is not installed";
  for (std::int16_t track : {std::int16_t{7}, std::int16_t{0}}) {
    std::string path = WriteTagged(track);
    int status = -1;
    std::string out = RunCommand(python +
                                     " -c 'import sys; from mutagen.id3 import ParseID3v1; "
                                     "d = open(sys.argv[1], \"rb\").read()[-128:]; f = ParseID3v1(d, 3); "
                                     "[print(\"%s=%s\" % (k, f[k].text[0])) for k in sorted(f)]' '" +
                                     path + "'",
                                 &status);
    ASSERT_EQ(status, 0) << out;
    auto kv = KeyValues(out);
    EXPECT_EQ(kv["TIT2"], "A Title");
    EXPECT_EQ(kv["TPE1"], "Some Artist");
    EXPECT_EQ(kv["TALB"], "The Album");
    // The 3 passed to ParseID3v1 asks for ID3v2.3 frame names; under 2.4 the year would come as
    // TDRC.
    EXPECT_EQ(kv["TYER"], "1999");
    EXPECT_EQ(kv["COMM"], "a comment");
    EXPECT_EQ(kv["TCON"], "17");  // the genre number as text
    if (track != 0) {
      EXPECT_EQ(kv["TRCK"], "7");
    } else {
      // count is used because kv["TRCK"] would insert an empty entry; track 0 must leave no track
      // in the tag.
      EXPECT_EQ(kv.count("TRCK"), 0u);
    }
  }
}

TEST_F(MpcInteropTags, ExiftoolReadsOurTag) {
  if (!HaveTool("exiftool")) GTEST_SKIP() << "exiftool (libimage-exiftool-perl) is not installed";
  std::string path = WriteTagged(7);
  int status = -1;
  std::string out = RunCommand("exiftool -s -s -s -f -ID3v1:Title -ID3v1:Artist -ID3v1:Album -ID3v1:Year "
                               "-ID3v1:Comment -ID3v1:Track -ID3v1:Genre '" + path + "'",
                               &status);
  ASSERT_EQ(status, 0) << out;
  // Three -s options print bare values in the order asked for, and -f prints a dash for a missing
  // one, so a lost field cannot shift the lines after it.
  EXPECT_EQ(out, "A Title\nSome Artist\nThe Album\n1999\na comment\n7\nRock\n");
}

}  // namespace
}  // namespace audioinfo::test
