// A track change keeps the total the file had ("3/12" with track 7 gives
// "7/12"), on every path that writes a track number: APEv2 items (WavPack,
// Monkey's Audio, Musepack), Vorbis comments (FLAC, Ogg Vorbis, Opus), ID3
// frames (MP3, an AIFF "ID3 " chunk) and MP4's trkn. Files tagged by the
// peers, read back by mutagen.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "support/peer_tools.h"
#include "support/spawn.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

struct TotalRow {
  const char* name;
  const char* fileName;
  const char* tool;     // the peer that makes or tags the file
  const char* sample;   // copied to the file first ("" for none)
  const char* command;  // makes the file tagged "3/12" ({} the file, {wav} a WAV sample)
  const char* read;     // Python printing the track text mutagen reads (p is the path)
};

const char* kApe = "import mutagen.apev2 as m; print(m.APEv2(p)['Track'])";
const char* kTagApe = "{python} -c \"import mutagen.apev2 as m, sys; t = m.APEv2(); t['Track'] = '3/12'; t.save(sys.argv[1])\" {}";
const char* kVorbis = "import mutagen; print(mutagen.File(p)['tracknumber'][0])";

const TotalRow kRows[] = {
    {"WavPack", "a.wv", "wavpack", "", "wavpack -q -y -w Track=3/12 {wav} -o {}", kApe},
    {"Monkey's Audio", "a.ape", "", "monkey-built-apev2.ape", kTagApe, kApe},
    {"Musepack", "a.mpc", "", "sv7-silence.mpc", kTagApe, kApe},
    {"FLAC", "a.flac", "flac", "", "flac -s -f -T TRACKNUMBER=3/12 -o {} {wav}", kVorbis},
    {"Ogg Vorbis", "a.ogg", "vorbiscomment", "vorbis-stereo.ogg", "vorbiscomment -w -t TRACKNUMBER=3/12 {}", kVorbis},
    {"Ogg Opus", "a.opus", "opusenc", "", "opusenc --quiet --comment TRACKNUMBER=3/12 {wav} {}", kVorbis},
    {"MP3", "a.mp3", "mid3v2", "mpeg1-layer3-cbr128.mp3", "mid3v2 -T 3/12 {}",
     "import mutagen.id3 as m; print(m.ID3(p)['TRCK'])"},
    {"AIFF", "a.aiff", "ffmpeg", "",
     "ffmpeg -v error -y -i {wav} {} && {python} -c \"import mutagen.aiff as a, mutagen.id3 as i, sys; "
     "f = a.AIFF(sys.argv[1]); f.add_tags(); f.tags.add(i.TRCK(encoding=3, text='3/12')); f.save()\" {}",
     "import mutagen.aiff as m; print(m.AIFF(p).tags['TRCK'])"},
    {"MP4", "a.m4a", "ffmpeg", "", "ffmpeg -v error -y -i {wav} -metadata track=3/12 -c:a aac {}",
     "import mutagen.mp4 as m; print('%d/%d' % m.MP4(p)['trkn'][0])"},
};
void PrintTo(const TotalRow& row, std::ostream* os) { *os << row.name; }

std::string Filled(std::string line, const std::string& path, const std::string& python) {
  const std::pair<std::string, std::string> names[] = {
      {"{wav}", "'" + SamplesDir() + "/basic-tone.wav'"}, {"{python}", python}, {"{}", "'" + path + "'"}};
  for (const auto& [name, value] : names) {
    for (auto at = line.find(name); at != std::string::npos; at = line.find(name, at + value.size())) {
      line.replace(at, name.size(), value);
    }
  }
  return line;
}

class TrackTotal : public ::testing::TestWithParam<TotalRow> {};

TEST_P(TrackTotal, ATrackChangeKeepsTheTotal) {
  const TotalRow& row = GetParam();
  const std::string python = MutagenPython();
  if (python.empty() || (*row.tool && !HaveTool(row.tool))) GTEST_SKIP() << "needs mutagen and " << row.tool;
  TempDir dir;
  const std::string path = dir.File(row.fileName);
  if (*row.sample) WriteBytes(path, ReadBytes(SamplesDir() + "/" + row.sample));
  int status = -1;
  RunCommand(Filled(row.command, path, python) + " >/dev/null 2>&1", &status);
  ASSERT_EQ(status, 0) << Filled(row.command, path, python);
  const std::string read = python + " -c \"import sys; p = sys.argv[1]; " + row.read + "\" '" + path + "'";
  ASSERT_EQ(RunCommand(read), "3/12\n");
  const Spawned saved = Spawn({AudioinfoProgram(), "write", path, "--set", "infoTrack=7"});
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  EXPECT_EQ(RunCommand(read), "7/12\n");
}

INSTANTIATE_TEST_SUITE_P(Paths, TrackTotal, ::testing::ValuesIn(kRows), [](const auto& row) {
  std::string name;
  for (char c : std::string(row.param.name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
});

}  // namespace
}  // namespace audioinfo::test
