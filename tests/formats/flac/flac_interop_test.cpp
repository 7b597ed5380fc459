// FLAC files from the reference encoder, tagged by metaflac with UTF-8
// text and a picture: our reads agree with metaflac, ffprobe and mutagen;
// a save of each field reads back in mutagen and ffprobe, keeps the
// picture and every other comment, and the audio decodes the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "audioinfo/audio_information.h"
#include "support/ogg_tools.h"
#include "support/peer_tools.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Shared by the file's TITLE tag and by the title case of the save test, so reads and saves are
// held to the same text.
const std::string& kScripts = kManyScriptsUtf8;

// Mutagen is a Python module and not a program to look up, so it is tested by whether an
// interpreter for it is found.
bool HaveTools() {
  for (const char* tool : {"flac", "metaflac", "ffprobe", "ffmpeg"}) {
    if (!HaveTool(tool)) return false;
  }
  return !MutagenPython().empty();
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so it must expand inside
// the test body, before any tool runs.
#define REQUIRE_TOOLS() \
  if (!HaveTools()) GTEST_SKIP() << "needs flac and metaflac (flac), ffprobe and ffmpeg (ffmpeg), python3-mutagen"

// Paths and tag text go through a shell, where the spaces and parentheses of a value such as "(c)
// someone" would otherwise be parsed.
std::string Q(const std::string& s) { return ShellQuote(s); }

// 1.5 s of 44.1 kHz stereo from flac, tagged and given a picture by metaflac.
std::string MakeFlac(const TempDir& dir, bool padding = true) {
  Bytes pcm;
  // 66150 frames are 1.5 * 44100, at 4 bytes each.
  for (int i = 0; i < 66150; ++i) {
    for (int c = 0; c < 2; ++c) {
      // The channels get different pitches, so they are not copies of each other, and the peak of
      // 8000 stays well inside 16 bits.
      auto s = static_cast<std::int16_t>(std::lround(8000 * std::sin(i * (0.03 + 0.01 * c))));
      pcm.push_back(static_cast<std::uint8_t>(s & 0xFF));
      pcm.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
  }
  WriteBytes(dir.File("pcm.raw"), pcm);
  WriteBytes(dir.File("cover.png"), OnePixelPng());
  const std::string path = dir.File("song.flac");
  int status = -1;
  // Raw samples have no header, so these options must match the loop above: low byte first,
  // signed, left and right interleaved.
  RunCommand("flac -s -f --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 --sample-rate=44100 -o " +
                 Q(path) + " " + Q(dir.File("pcm.raw")),
             &status);
  // The checks in this helper are non-fatal because gtest's fatal ones need a void function; on a
  // failure the path is returned all the same.
  EXPECT_EQ(status, 0);
  // ARTIST is set twice to show which one a read picks, and the gain tag is there as a comment
  // that no saved field touches.
  RunCommand("metaflac --set-tag=" + Q("TITLE=" + kScripts) + " --set-tag=ARTIST=Alice --set-tag=ARTIST=Bob" +
                 " --set-tag=TRACKNUMBER=3/12 --set-tag=DATE=2013-08-30 --set-tag=REPLAYGAIN_TRACK_GAIN=-6.50" +
                 " --import-picture-from=" + Q(dir.File("cover.png")) + " " + Q(path),
             &status);
  EXPECT_EQ(status, 0);
  if (!padding) {
    // Comes last, once the other edits are done. Without --dont-use-padding metaflac would put
    // padding in place of the removed blocks.
    RunCommand("metaflac --remove --block-type=PADDING --dont-use-padding " + Q(path), &status);
    EXPECT_EQ(status, 0);
  }
  return path;
}

// The picture block as metaflac lists it, without the last-block flag a rewrite may move.
std::string PictureListing(const std::string& path) {
  std::string out = RunCommand("metaflac --list --block-type=PICTURE " + ShellQuote(path));
  const std::size_t flag = out.find("  is last: ");
  // Cuts from the flag up to its line end and leaves the newline; a listing without the flag is
  // returned whole.
  if (flag != std::string::npos) out.erase(flag, out.find('\n', flag) - flag);
  return out;
}

// args is passed to the shell as it stands and may hold several options; only the path is quoted.
// Trailing newlines go so that the output compares equal to a plain number.
std::string Metaflac(const std::string& args, const std::string& path) {
  std::string out = RunCommand("metaflac " + args + " " + Q(path));
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(FlacInterop, ReadsWhatThePeersRead) {
  REQUIRE_TOOLS();
  TempDir dir;
  const std::string path = MakeFlac(dir);
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(o.Type(), FileTypeFlac);
  EXPECT_EQ(std::to_string(o.Frequency()), Metaflac("--show-sample-rate", path));
  EXPECT_EQ(std::to_string(o.Channels()), Metaflac("--show-channels", path));
  EXPECT_EQ(std::to_string(o.BitsPerSample()), Metaflac("--show-bps", path));
  EXPECT_EQ(std::to_string(o.Samples()), Metaflac("--show-total-samples", path));
  EXPECT_EQ(std::to_string(o.Frequency()), FfprobeEntry(path, "sample_rate"));
  EXPECT_EQ(std::to_string(o.Channels()), FfprobeEntry(path, "channels"));
  // ffprobe and mutagen give seconds and the object milliseconds; the tolerance of 1 allows for
  // rounding.
  EXPECT_NEAR(o.Duration(), std::stod(FfprobeEntry(path, "duration")) * 1000, 1);
  auto tags = MutagenTags(path, "mutagen.flac.FLAC");
  EXPECT_NEAR(o.Duration(), std::stod(tags["#length"].at(0)) * 1000, 1);
  EXPECT_EQ(o.infoTitle(), U16(tags["title"].at(0)));
  EXPECT_EQ(o.infoTitle(), U16(kScripts));
  // Of the two ARTIST comments the first is read. Likewise the track is the part of "3/12" before
  // the slash, and the year the start of the date.
  EXPECT_EQ(o.infoArtist(), u"Alice");
  EXPECT_EQ(o.infoTrack(), 3);
  EXPECT_EQ(o.infoYear(), 2013);
}

// value is what the command line is given, while stored is the text the comment must begin with
// when mutagen reads it back.
struct FieldCase {
  const char* property;
  std::string value;
  const char* key;  // as mutagen lists it
  std::string stored;
};

TEST(FlacInterop, EachFieldSavedReadsBackInThePeers) {
  REQUIRE_TOOLS();
  // The order matters: the rows are saved one after another into the same file, and the last check
  // below takes the album from index 2.
  const FieldCase cases[] = {
      {"infoTitle", kScripts + " 2", "title", kScripts + " 2"},
      {"infoArtist", "Zo\xC3\xAB", "artist", "Zo\xC3\xAB"},
      {"infoAlbum", "\xD0\x90\xD0\xBB\xD1\x8C\xD0\xB1\xD0\xBE\xD0\xBC", "album", "\xD0\x90\xD0\xBB\xD1\x8C\xD0\xB1\xD0\xBE\xD0\xBC"},
      {"infoComments", "a comment", "comment", "a comment"},
      {"infoCopyright", "(c) someone", "copyright", "(c) someone"},
      {"infoGenreS", "Jazz", "genre", "Jazz"},
      {"infoComposer", "Composer", "composer", "Composer"},
      {"infoOriginalArtist", "Original", "originalartist", "Original"},
      {"infoURL", "http://example.org/", "url", "http://example.org/"},
      {"infoEncodedBy", "Encoder", "encodedby", "Encoder"},
      {"infoYear", "1999", "date", "1999"},
      {"infoTrack", "7", "tracknumber", "7"},
  };
  for (bool roomy : {true, false}) {
    TempDir dir;
    // Without padding every save makes a new file.
    const std::string path = MakeFlac(dir, roomy);
    // Taken before the first save and compared after the last, so one comparison covers the audio
    // through all twelve saves.
    const std::string md5 = DecodedAudioMd5(path);
    ASSERT_FALSE(md5.empty());
    const std::string picture = PictureListing(path);
    auto before = MutagenTags(path, "mutagen.flac.FLAC");
    for (const FieldCase& c : cases) {
      SCOPED_TRACE(std::string(c.property) + (roomy ? " in place" : " rewritten"));
      int status = -1;
      // Saves through the built command line program, in a process of its own, so nothing is
      // carried over in memory between saves.
      RunCommand(std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo write " + Q(path) + " --set " +
                     Q(std::string(c.property) + "=" + c.value),
                 &status);
      ASSERT_EQ(status, 0);
      // The saved key must now hold a single value, which for the artist means that Alice and Bob
      // are both replaced.
      auto after = MutagenTags(path, "mutagen.flac.FLAC");
      // The stored text begins with the value (a track keeps its total where the comment code keeps it).
      ASSERT_EQ(after[c.key].size(), 1u);
      // rfind from position 0 can match only at the start, so this is a prefix test; a track saved
      // as "7" may be stored as "7/12".
      EXPECT_EQ(after[c.key][0].rfind(c.stored, 0), 0u) << after[c.key][0];
      for (const auto& [key, values] : before) {
        if (key != c.key) {
          // A key that was lost yields an empty list here and so fails the comparison.
          EXPECT_EQ(after[key], values) << key;
        }
      }
      if (std::string(c.key) == "title") {
        EXPECT_EQ(FfprobeEntry(path, "tags:title"), c.stored);
      }
      EXPECT_EQ(PictureListing(path), picture);
      // The next save is compared with this state, so earlier changes count as comments to be
      // kept.
      before = after;
    }
    EXPECT_EQ(DecodedAudioMd5(path), md5);
    int status = -1;
    RunCommand("flac -s -t " + Q(path), &status);
    EXPECT_EQ(status, 0) << "flac's own test of the frames and their MD5";
    // The album was the third save, so it has to outlast the nine after it.
    EXPECT_EQ(FfprobeEntry(path, "tags:album"), cases[2].stored);
  }
}

TEST(FlacInterop, ASaveThatChangesNothingIsByteForByte) {
  REQUIRE_TOOLS();
  TempDir dir;
  const std::string path = MakeFlac(dir);
  const Bytes before = ReadBytes(path);
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  // Saves the fields exactly as they were just loaded, so the read must come first.
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), before);
}

TEST(FlacInterop, TruncatedFilesGiveAClearErrorAndNoWrite) {
  REQUIRE_TOOLS();
  TempDir dir;
  const std::string path = MakeFlac(dir);
  const Bytes whole = ReadBytes(path);
  // 3 bytes do not complete the marker, 30 end inside STREAMINFO, which runs to byte 42, and 200
  // end beyond it.
  for (std::size_t keep : {std::size_t{3}, std::size_t{30}, std::size_t{200}}) {
    SCOPED_TRACE(keep);
    const std::string cut = dir.File("cut.flac");
    WriteBytes(cut, Bytes(whole.begin(), whole.begin() + static_cast<long>(keep)));
    int status = -1;
    // The order of the redirections matters: errors go to the captured output first, then normal
    // output is dropped. The other way round, both would be lost.
    const std::string err = RunCommand(std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo write " + Q(cut) +
                                           " --set infoTitle=x 2>&1 >/dev/null",
                                       &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(err.find("FLAC"), std::string::npos) << err;
    EXPECT_EQ(ReadBytes(cut).size(), keep);
  }
}

}  // namespace
}  // namespace audioinfo::test
