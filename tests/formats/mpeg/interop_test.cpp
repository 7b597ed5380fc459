// Files made by real encoders and taggers: lame, twolame, ffmpeg, mutagen and
// the id3v2 tool. ffprobe and mutagen check what we read and write.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "mpeg_fixture.h"

namespace audioinfo::test {
namespace {

// These tests compare the reader and writer with independent programs. The first part has ffmpeg
// make a test signal, runs each encoder of a table over it and checks the object's results against
// ffprobe, once walking the stream and once in fast mode. The second part exchanges tags in both
// directions: others write and AudioInformation2 reads, then it writes and mutagen reads, while a
// digest of the decoded audio shows that saving a tag leaves the sound alone. A test whose tools
// are not installed is skipped.
std::string Python() { return Exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// Python's exit status tells: a failed import ends with a status other than 0. The -1 counts as
// missing too, in case no status is set.
bool HaveMutagen() {
  int status = -1;
  RunCommand(Python() + " -c 'import mutagen' 2>/dev/null", &status);
  return status == 0;
}

// Single quotes keep the shell from acting on characters such as |, * and ( in the filter
// expressions. The text itself must not contain a single quote.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A 30-second test signal: tones, a slow swell and some noise, so that
// variable-rate encoders vary.
std::string MakeWave(const TempDir& dir, int rate, int channels) {
  std::string path = dir.File("source-" + std::to_string(rate) + "-" + std::to_string(channels) + ".wav");
  // The name holds the rate and channel count, the only things that vary, so a file already in
  // this directory can be used again.
  if (Exists(path)) return path;
  std::string left = "0.3*sin(2*PI*440*t)*(0.5+0.5*sin(2*PI*0.3*t))+0.05*(random(0)-0.5)";
  std::string right = "0.3*sin(2*PI*660*t)*(0.5+0.5*cos(2*PI*0.2*t))+0.05*(random(1)-0.5)";
  // aevalsrc takes one expression per channel, separated by a bar.
  std::string expr = channels == 1 ? left : left + "|" + right;
  RunCommand("ffmpeg -v error -y -f lavfi -i " + Quote("aevalsrc=" + expr + ":s=" + std::to_string(rate) + ":d=30") +
             " -c:a pcm_s16le " + Quote(path));
  return path;
}

struct Probed {
  // A value ffprobe doesn't print stays 0, so a failed probe shows up as a duration of 0.
  int sampleRate = 0, channels = 0;
  double duration = 0;
  long packets = 0;
};

// ffprobe's duration; for a variable rate without a Xing header ffprobe only
// estimates it from the bit rate, so the packets are counted as well.
Probed FfProbe(const std::string& path) {
  // Counting packets makes ffprobe read the whole stream. The output options give plain key=value
  // lines without section marks, which the loop below relies on.
  std::string out = RunCommand("ffprobe -v error -count_packets -select_streams a:0 "
                               "-show_entries stream=sample_rate,channels,nb_read_packets:format=duration "
                               "-of default=nw=1 " + Quote(path));
  Probed p;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "sample_rate") p.sampleRate = std::atoi(value.c_str());
    if (key == "channels") p.channels = std::atoi(value.c_str());
    if (key == "duration") p.duration = std::atof(value.c_str());
    if (key == "nb_read_packets") p.packets = std::atol(value.c_str());
  }
  return p;
}

// One encoder run and what it should produce. The name becomes part of the test name, so it must
// be unique.
struct Encoding {
  const char* name;
  const char* tool;
  int rate, channels;
  const char* command;  // {in} and {out}
  // The lame rows with -t have none, because that option turns the header off.
  bool xing;            // a Xing or Info header in the first frame
  bool variable;
  // Version 3 stands for MPEG 2.5, as in the rows at 8000 and 11025 Hz; the object's format string
  // is expected to say "MPEG 3.0" for it.
  int version, layer;
};

// Rates decide the MPEG version: 32000 Hz and up is version 1, 16000 to 24000 is 2, below that 3.
// A row's rate and version must therefore change together.
const Encoding kEncodings[] = {
    {"lame-cbr-joint", "lame", 44100, 2, "lame --quiet -b 128 -m j {in} {out}", true, false, 1, 3},
    {"lame-cbr-stereo", "lame", 44100, 2, "lame --quiet -t -b 128 -m s {in} {out}", false, false, 1, 3},
    {"lame-cbr-dual", "lame", 48000, 2, "lame --quiet -t -b 160 -m d {in} {out}", false, false, 1, 3},
    {"lame-mono", "lame", 32000, 1, "lame --quiet -b 64 -m m {in} {out}", true, false, 1, 3},
    {"lame-vbr", "lame", 44100, 2, "lame --quiet -V 2 {in} {out}", true, true, 1, 3},
    {"lame-mpeg2-vbr", "lame", 22050, 2, "lame --quiet -V 5 {in} {out}", true, true, 2, 3},
    {"lame-mpeg2-mono", "lame", 16000, 1, "lame --quiet -t -b 32 -m m {in} {out}", false, false, 2, 3},
    {"lame-mpeg25-cbr", "lame", 8000, 1, "lame --quiet -b 16 -m m {in} {out}", true, false, 3, 3},
    {"lame-mpeg25-vbr", "lame", 11025, 2, "lame --quiet -V 6 {in} {out}", true, true, 3, 3},
    {"twolame-stereo", "twolame", 44100, 2, "twolame --quiet -b 192 -m s {in} {out}", false, false, 1, 2},
    {"twolame-joint", "twolame", 48000, 2, "twolame --quiet -b 256 -m j {in} {out}", false, false, 1, 2},
    {"twolame-dual", "twolame", 32000, 2, "twolame --quiet -b 192 -m d {in} {out}", false, false, 1, 2},
    {"twolame-mono", "twolame", 44100, 1, "twolame --quiet -b 96 -m m {in} {out}", false, false, 1, 2},
    {"twolame-mpeg2", "twolame", 24000, 2, "twolame --quiet -b 96 {in} {out}", false, false, 2, 2},
    {"twolame-vbr", "twolame", 44100, 2, "twolame --quiet -V 5 {in} {out}", false, true, 1, 2},
    {"ffmpeg-mp3-cbr", "ffmpeg", 44100, 2, "ffmpeg -v error -y -i {in} -c:a libmp3lame -b:a 192k {out}", true, false, 1, 3},
    {"ffmpeg-mp3-vbr", "ffmpeg", 48000, 2, "ffmpeg -v error -y -i {in} -c:a libmp3lame -q:a 4 {out}", true, true, 1, 3},
    {"ffmpeg-mp2", "ffmpeg", 48000, 2, "ffmpeg -v error -y -i {in} -c:a mp2 -b:a 224k -f mp2 {out}", false, false, 1, 2},
    {"ffmpeg-mp2-mpeg2", "ffmpeg", 22050, 1, "ffmpeg -v error -y -i {in} -c:a mp2 -b:a 64k -f mp2 {out}", false, false, 2, 2},
};

// Replaces one occurrence of each mark, 4 and 5 characters long. A command lacking either makes
// replace throw, since find then returns npos.
std::string Fill(std::string command, const std::string& in, const std::string& out) {
  command.replace(command.find("{in}"), 4, Quote(in));
  command.replace(command.find("{out}"), 5, Quote(out));
  return command;
}

class EncodedFiles : public ::testing::TestWithParam<Encoding> {};

TEST_P(EncodedFiles, AgreeWithFfprobe) {
  const Encoding& e = GetParam();
  // ffmpeg and ffprobe are needed for every row, whatever the encoder: one makes the source, the
  // other gives the expected values.
  for (const char* tool : {e.tool, "ffmpeg", "ffprobe"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  TempDir dir;
  std::string out = dir.File(std::string(e.name) + (e.layer == 2 ? ".mp2" : ".mp3"));
  int status = -1;
  RunCommand(Fill(e.command, MakeWave(dir, e.rate, e.channels), out), &status);
  ASSERT_EQ(status, 0) << e.command;
  Probed expected = FfProbe(out);
  // The source lasts 30 seconds; this catches a probe that returned nothing before its zeros are
  // used as expected values.
  ASSERT_GT(expected.duration, 1.0);
  // Without a header, a variable-rate file's length comes from the packets instead. At 44100 Hz,
  // 1149 packets of 1152 samples make 1149 * 1152 / 44100, about 30.01 seconds.
  if (e.variable && !e.xing) {
    // Layer III frames hold 576 samples in MPEG 2 and 2.5, and 1152 in MPEG 1. Layer II has 1152
    // in all versions.
    int perFrame = e.layer == 3 && e.version > 1 ? 576 : 1152;
    expected.duration = static_cast<double>(expected.packets) * perFrame / expected.sampleRate;
  }
  for (bool fast : {false, true}) {
    AudioInformation2 o;
    ReadInto(o, out, {fast});
    std::string what = std::string(e.name) + (fast ? " fast" : " walk");
    EXPECT_EQ(o.Frequency(), expected.sampleRate) << what;
    EXPECT_EQ(o.Channels(), expected.channels) << what;
    std::string text = Narrow(o.FormatString());
    // A match at position 0 means the text starts this way, for example "MPEG 1.0 layer-3: ".
    EXPECT_EQ(text.rfind("MPEG " + std::to_string(e.version) + ".0 layer-" + std::to_string(e.layer) + ": ", 0), 0u)
        << text;
    if (fast && e.variable && !e.xing) continue;  // only an estimate to go by
    // For 30 seconds this allows 0.3 seconds with a header that states the frame count, and 0.6
    // without.
    double tolerance = e.xing ? 0.01 : 0.02;
    // The object gives milliseconds, ffprobe seconds.
    EXPECT_NEAR(o.Duration() / 1000.0, expected.duration, expected.duration * tolerance) << what;
    // Checked in one direction only: a constant-rate file must not be called VBR, but nothing is
    // asked of the variable ones.
    if (!e.variable) {
      EXPECT_EQ(text.find("VBR"), std::string::npos) << what << ": " << text;
    }
  }
  VariantBool mp3 = 0, mp2 = 0;
  AudioInformation2 o;
  o.IsMP3File(HostName(out), mp3);
  o.IsMP2File(HostName(out), mp2);
  // The two answers must exclude each other, so each file is also a negative case for the other
  // layer.
  EXPECT_EQ(mp3, e.layer == 3 ? kTrue : kFalse);
  EXPECT_EQ(mp2, e.layer == 2 ? kTrue : kFalse);
}

INSTANTIATE_TEST_SUITE_P(Encoders, EncodedFiles, ::testing::ValuesIn(kEncodings),
                         [](const auto& param) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "lame-vbr" becomes "lame_vbr".
                           std::string name = param.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// Tags written by others, read by us; ours read by mutagen.
class TagInterop : public ::testing::Test {
 protected:
  // Gives each test a fresh five-second file. A skip or a failed assertion here keeps the test
  // body from running.
  void SetUp() override {
    if (!HaveTool("lame") || !HaveTool("ffmpeg")) GTEST_SKIP() << "lame and ffmpeg are needed";
    path_ = dir_.File("tagged.mp3");
    int status = -1;
    // Joined with && so that lame runs only after ffmpeg succeeded and the one status covers both.
    RunCommand("ffmpeg -v error -y -f lavfi -i 'sine=f=440:d=5' -ac 2 " + Quote(dir_.File("s.wav")) +
                   " && lame --quiet -b 128 " + Quote(dir_.File("s.wav")) + " " + Quote(path_),
               &status);
    ASSERT_EQ(status, 0);
  }
  // Runs a mutagen script with the file's name as sys.argv[1]; its output.
  std::string Mutagen(const std::string& script) {
    std::string file = dir_.File("script.py");
    // The script goes through a file, so its quotes never meet the shell. The unnamed stream
    // closes at the end of this statement, which puts the text on disk before Python starts.
    std::ofstream(file) << script;
    int status = -1;
    std::string out = RunCommand(Python() + " " + Quote(file) + " " + Quote(path_), &status);
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_EQ(status, 0) << out;
    return out;
  }
  std::string DecodedDigest() {
    // Hashes the raw decoded samples, which carry no tags, so the digest depends on the sound and
    // not on the tags around it.
    return RunCommand("ffmpeg -v error -i " + Quote(path_) + " -f s16le - | md5sum");
  }
  TempDir dir_;
  std::string path_;
};

TEST_F(TagInterop, MutagenTagsReadBack) {
  if (!HaveMutagen()) GTEST_SKIP() << "mutagen is not installed";
  Mutagen(R"(import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TYER, TRCK, TCON, COMM, TCOM, TENC, TCOP, TOPE, WXXX
t = ID3()
t.add(TIT2(encoding=0, text="Caf\u00e9 Title"))
t.add(TPE1(encoding=0, text="Artist"))
t.add(TALB(encoding=0, text="Album"))
t.add(TYER(encoding=0, text="1998"))
t.add(TRCK(encoding=0, text="4/9"))
t.add(TCON(encoding=0, text="Rock"))
t.add(COMM(encoding=0, lang="eng", desc="", text="A comment"))
t.add(TCOM(encoding=0, text="Composer"))
t.add(TENC(encoding=0, text="Encoder"))
t.add(TCOP(encoding=0, text="Copyright"))
t.add(TOPE(encoding=0, text="Original"))
t.add(WXXX(encoding=0, desc="", url="http://example.org"))
t.save(sys.argv[1], v1=2, v2_version=3)
)");
  AudioInformation2 v2;
  ReadInto(v2, path_, {false, 2});
  EXPECT_EQ(Narrow(v2.infoTitle()), "Café Title");
  EXPECT_EQ(Narrow(v2.infoArtist()), "Artist");
  EXPECT_EQ(Narrow(v2.infoAlbum()), "Album");
  EXPECT_EQ(v2.infoYear(), 1998);
  EXPECT_EQ(v2.infoTrack(), 4);
  EXPECT_EQ(Narrow(v2.infoGenreS()), "Rock");
  // The frame holds only the text "Rock"; the number comes from looking the name up in the genre
  // table.
  EXPECT_EQ(v2.infoGenre(), 17);
  EXPECT_EQ(Narrow(v2.infoComments()), "A comment");
  EXPECT_EQ(Narrow(v2.infoComposer()), "Composer");
  EXPECT_EQ(Narrow(v2.infoEncodedBy()), "Encoder");
  EXPECT_EQ(Narrow(v2.infoCopyright()), "Copyright");
  EXPECT_EQ(Narrow(v2.infoOriginalArtist()), "Original");
  EXPECT_EQ(Narrow(v2.infoURL()), "http://example.org");
  EXPECT_EQ(v2.Frequency(), 44100);

  // A new object, so that no value can be left over from the version 2 read.
  AudioInformation2 v1;
  ReadInto(v1, path_, {false, 1});
  EXPECT_EQ(Narrow(v1.infoTitle()), "Café Title");
  EXPECT_EQ(Narrow(v1.infoArtist()), "Artist");
  EXPECT_EQ(Narrow(v1.infoAlbum()), "Album");
  EXPECT_EQ(v1.infoYear(), 1998);
  EXPECT_EQ(v1.infoTrack(), 4);
  EXPECT_EQ(v1.infoGenre(), 17);
}

TEST_F(TagInterop, Id3v2ToolTagsReadBack) {
  if (!HaveTool("id3v2")) GTEST_SKIP() << "the id3v2 tool is not installed";
  int status = -1;
  RunCommand("id3v2 -a 'The Artist' -A 'The Album' -t 'The Title' -y 2003 -T 7/12 -g 17 -c 'Nice' " + Quote(path_),
             &status);
  ASSERT_EQ(status, 0);
  // The tool writes both kinds of tag in one run. "7/12" must give track 7 from either, though
  // ID3v1 stores just one byte for it.
  for (int version : {1, 2}) {
    AudioInformation2 o;
    ReadInto(o, path_, {false, version});
    EXPECT_EQ(Narrow(o.infoTitle()), "The Title") << version;
    EXPECT_EQ(Narrow(o.infoArtist()), "The Artist") << version;
    EXPECT_EQ(Narrow(o.infoAlbum()), "The Album") << version;
    EXPECT_EQ(o.infoYear(), 2003) << version;
    EXPECT_EQ(o.infoTrack(), 7) << version;
    EXPECT_EQ(o.infoGenre(), 17) << version;
    EXPECT_EQ(Narrow(o.infoComments()), "Nice") << version;
  }
}

TEST_F(TagInterop, MutagenReadsOurTagsAndTheAudioDecodesAlike) {
  if (!HaveMutagen()) GTEST_SKIP() << "mutagen is not installed";
  std::string before = DecodedDigest();
  ASSERT_FALSE(before.empty());
  auto set = [](AudioInformation2& o, int version) {
    // This property decides which kind of tag SetAudioInformation writes.
    o.put_mp3TagInfoVersion(static_cast<std::int16_t>(version));
    o.put_infoTitle(u"Our Title \u00fc");
    o.put_infoArtist(u"Our Artist");
    o.put_infoAlbum(u"Our Album");
    o.put_infoYear(2011);
    o.put_infoTrack(12);
    o.put_infoComments(u"Our comment");
    // 13 is the table's number for "Pop", so number and text agree.
    o.put_infoGenre(13);
    o.put_infoGenreS(u"Pop");
    o.put_infoComposer(u"Our Composer");
    o.put_infoURL(u"http://example.com/x");
    o.put_infoEncodedBy(u"Our Encoder");
    o.put_infoCopyright(u"Our Copyright");
    o.put_infoOriginalArtist(u"Our Original");
  };
  AudioInformation2 o;
  set(o, 1);
  ASSERT_EQ(o.SetAudioInformation(HostName(path_)), S_OK);
  // Reads the last 128 bytes itself, so mutagen can't answer from any other tag. ParseID3v1
  // reports the year as TDRC and the genre as its bare number.
  std::string v1 = Mutagen(R"(import sys
from mutagen.id3 import ParseID3v1
data = open(sys.argv[1], 'rb').read()[-128:]
frames = ParseID3v1(data)
for key in sorted(frames):
    print(key + '=' + str(frames[key]))
)");
  EXPECT_NE(v1.find("TIT2=Our Title \xC3\xBC\n"), std::string::npos) << v1;
  EXPECT_NE(v1.find("TPE1=Our Artist\n"), std::string::npos) << v1;
  EXPECT_NE(v1.find("TALB=Our Album\n"), std::string::npos) << v1;
  EXPECT_NE(v1.find("TDRC=2011\n"), std::string::npos) << v1;
  EXPECT_NE(v1.find("TRCK=12\n"), std::string::npos) << v1;
  EXPECT_NE(v1.find("COMM=Our comment\n"), std::string::npos) << v1;
  EXPECT_NE(v1.find("TCON=13\n"), std::string::npos) << v1;
  // The save must not have touched the audio frames.
  EXPECT_EQ(DecodedDigest(), before);

  AudioInformation2 p;
  set(p, 2);
  ASSERT_EQ(p.SetAudioInformation(HostName(path_)), S_OK);
  // translate=False keeps the frames as stored; otherwise mutagen would turn TYER into the 2.4
  // frame TDRC and the check for it would fail.
  std::string v2 = Mutagen(R"(import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
print('version=%d.%d' % t.version[:2])
for key in ['TIT2', 'TPE1', 'TALB', 'TYER', 'TRCK', 'TCON', 'TCOM', 'TENC', 'TCOP', 'TOPE']:
    print(key + '=' + str(t.getall(key)[0]))
print('COMM=' + t.getall('COMM')[0].text[0])
print('WXXX=' + t.getall('WXXX')[0].url)
)");
  // The line break at the end of each text makes the value match to its end, so "TRCK=12" would
  // not pass for a longer number. TCON holds the genre text and not the number 13.
  for (const char* line : {"version=2.3\n", "TIT2=Our Title \xC3\xBC\n", "TPE1=Our Artist\n", "TALB=Our Album\n",
                           "TYER=2011\n", "TRCK=12\n", "TCON=Pop\n", "TCOM=Our Composer\n", "TENC=Our Encoder\n",
                           "TCOP=Our Copyright\n", "TOPE=Our Original\n", "COMM=Our comment\n",
                           "WXXX=http://example.com/x\n"}) {
    EXPECT_NE(v2.find(line), std::string::npos) << line << " in " << v2;
  }
  EXPECT_EQ(DecodedDigest(), before);
  // ID3v1 at the end stays, and the stream reads the same.
  AudioInformation2 back;
  // Reads the block from the first save, which the second save, in version 2, has to leave in
  // place.
  ReadInto(back, path_, {false, 1});
  EXPECT_EQ(Narrow(back.infoTitle()), "Our Title ü");
  EXPECT_EQ(back.Frequency(), 44100);
}

}  // namespace
}  // namespace audioinfo::test
