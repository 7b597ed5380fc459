// Comments written by vorbiscomment (UTF-8 text, cover art, ReplayGain and
// MusicBrainz comments) through a retitle by `audioinfo write`: every other
// comment stays, ogginfo finds nothing wrong and the audio decodes the
// same; and a title of many scripts reads the same in ours, mutagen and
// ffprobe.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_vorbis_reader.h"
#include "support/ogg_tools.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

const char* const kPicture =
    "AAAAAwAAAAlpbWFnZS9wbmcAAAAFY292ZXIAAAABAAAAAQAAACAAAAAAAAAAMYlQTkcNChoKAAAADUlIRFIAAAABAAAAAQgGAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAA=";
// The bytes are UTF-8 sequences of one to four bytes. The last character, with lead byte F0, lies
// outside the Basic Multilingual Plane, so it takes a surrogate pair in the UTF-16 title and
// artist fields.
const std::string kManyScripts = "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xF0\x9F\x98\x80";

bool HaveTools() {
  for (const char* tool : {"oggenc", "oggdec", "ogginfo", "vorbiscomment", "ffprobe"}) {
    if (!HaveTool(tool)) return false;
  }
  return true;
}

// Returns an empty string when the import fails, which REQUIRE_TOOLS takes as a missing tool. The
// status starts at -1, so only a reported 0 counts as success.
std::string MutagenPython() {
  int status = -1;
  RunCommand("/usr/bin/python3 -c 'import mutagen' 2>/dev/null", &status);
  return status == 0 ? "/usr/bin/python3" : "";
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave only the helper and the test would run on.
#define REQUIRE_TOOLS()                                                                               \
  if (!HaveTools() || MutagenPython().empty())                                                        \
  GTEST_SKIP() << "needs vorbis-tools (oggenc, oggdec, ogginfo, vorbiscomment), ffprobe (ffmpeg) and " \
                  "python3-mutagen"

std::string Quote(const std::string& s) { return ShellQuote(s); }

// A newline at the end of the text adds no empty entry: "a\nb\n" gives two lines, so a tool's
// listing compares directly with a list of comments.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The prefix includes the equals sign, so a longer field name such as TITLESORT is not taken for a
// title.
bool IsTitle(const std::string& line) {
  return line.size() >= 6 && (line.compare(0, 6, "TITLE=") == 0 || line.compare(0, 6, "Title=") == 0 ||
                              line.compare(0, 6, "title=") == 0);
}

std::vector<std::string> WithoutTitles(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (!IsTitle(line)) kept.push_back(line);
  }
  return kept;
}

// A two-second stereo file from oggenc, tagged by vorbiscomment with these comments.
std::string MakeTagged(const TempDir& dir, const std::vector<std::string>& comments) {
  std::string raw = dir.File("tone.raw");
  Bytes pcm;
  // 88,200 sample pairs of 16 bits make 352,800 bytes of raw PCM.
  for (int i = 0; i < 2 * 44100; ++i) {
    for (int c = 0; c < 2; ++c) {
      // A sawtooth from -6000 to 5940. The left channel steps by 3 and the right by 4, so the two
      // differ and swapped channels would show in the decoded audio.
      auto s = static_cast<std::int16_t>(((i * (3 + c)) % 200 - 100) * 60);
      // Low byte first, the order oggenc expects of raw input by default.
      pcm.push_back(static_cast<std::uint8_t>(s & 0xFF));
      pcm.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
  }
  WriteBytes(raw, pcm);
  std::string path = dir.File("song.ogg");
  int status = 0;
  // Raw input has no header, so channels and rate on the command line must match the loop above.
  RunCommand("oggenc -Q -r --raw-chan=2 --raw-rate=44100 -q 1 -o " + Quote(path) + " " + Quote(raw), &status);
  EXPECT_EQ(status, 0);
  std::string list;
  // One comment per line, so a comment passed in here must not contain a newline.
  for (const std::string& c : comments) list += c + "\n";
  WriteBytes(dir.File("tags.txt"), Bytes(list.begin(), list.end()));
  // -w replaces the whole comment list, and -R passes the text as UTF-8 without converting it to
  // or from the locale's character set.
  RunCommand("vorbiscomment -w -R -c " + Quote(dir.File("tags.txt")) + " " + Quote(path), &status);
  EXPECT_EQ(status, 0);
  return path;
}

std::string CommentList(const std::string& path) { return RunCommand("vorbiscomment -l -R " + Quote(path)); }

Bytes Decoded(const std::string& path, const TempDir& dir) { return DecodeWithOggdec(path, dir); }

// Runs the built program rather than calling the writer, so the command line's handling of the
// title is covered too. The whole assignment is quoted as one shell argument.
int AudioinfoWrite(const std::string& path, const std::string& title) {
  int status = -1;
  RunCommand(std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo write " + Quote(path) + " --set " +
                 Quote("infoTitle=" + title),
             &status);
  return status;
}

TEST(OggCommentsInterop, RetitleChangesOnlyTheTitleLines) {
  REQUIRE_TOOLS();
  // The managed comments come first, in the order a save writes them.
  const std::vector<std::string> comments = {
      "ALBUM=\xC3\x81lbum", "TITLE=Old \xE6\x97\xA5\xE6\x9C\xAC", "TITLE=Second title", "ARTIST=Bj\xC3\xB6rk",
      "ARTIST=Another", "DATE=2004-05-01", "TRACKNUMBER=2/9", "ALBUMARTIST=Various", "DISCNUMBER=1/2",
      "LYRICS=la la la", std::string("METADATA_BLOCK_PICTURE=") + kPicture, "REPLAYGAIN_TRACK_GAIN=-6.50 dB",
      "REPLAYGAIN_TRACK_PEAK=0.98765", "REPLAYGAIN_ALBUM_GAIN=-7.10 dB",
      "MUSICBRAINZ_TRACKID=8f8e6f0c-0000-4000-8000-000000000001", "MUSICBRAINZ_ALBUMID=8f8e6f0c-0000-4000-8000-000000000002"};
  // A short title fits the old header (saved in place), a long one does not.
  for (const std::string& title : {std::string("X"), std::string(3000, 'L')}) {
    SCOPED_TRACE(title.size());
    TempDir dir;
    std::string path = MakeTagged(dir, comments);
    std::vector<std::string> before = Lines(CommentList(path));
    // Proves that the setup stored every comment unchanged and in order; otherwise the comparison
    // after the save would start from a wrong list.
    ASSERT_EQ(before, comments);
    Bytes pcm = Decoded(path, dir);

    AudioState state;
    ReadOggVorbisFile(state, path);
    // Of the two ARTIST comments the first is expected, of the date only the year, and of "2/9"
    // only the track number.
    EXPECT_EQ(state.infoArtist, u"Bj\u00F6rk");
    EXPECT_EQ(state.infoYear, 2004);
    EXPECT_EQ(state.infoTrack, 2);

    ASSERT_EQ(AudioinfoWrite(path, title), 0);
    std::vector<std::string> after = Lines(CommentList(path));
    // Vectors are compared, so a changed order fails as well as a lost, doubled or altered
    // comment.
    EXPECT_EQ(WithoutTitles(after), WithoutTitles(before));
    std::vector<std::string> titles;
    for (const std::string& line : after) {
      if (IsTitle(line)) titles.push_back(line);
    }
    // Both old TITLE comments give way to a single new one.
    EXPECT_EQ(titles, std::vector<std::string>{"TITLE=" + title});
    ExpectOgginfoClean(path, 1);
    EXPECT_EQ(Decoded(path, dir), pcm);
  }
}

TEST(OggCommentsInterop, ManyScriptsReadTheSameEverywhere) {
  REQUIRE_TOOLS();
  TempDir dir;
  std::string path = MakeTagged(dir, {"TITLE=old", "ARTIST=" + kManyScripts});
  AudioState read;
  ReadOggVorbisFile(read, path);
  // The text was stored by vorbiscomment, so this checks the reader without relying on our own
  // writer.
  EXPECT_EQ(read.infoArtist, U16(kManyScripts));  // as vorbiscomment wrote it

  ASSERT_EQ(AudioinfoWrite(path, kManyScripts), 0);
  AudioState ours;
  ReadOggVorbisFile(ours, path);
  EXPECT_EQ(ours.infoTitle, U16(kManyScripts));
  // Python writes raw UTF-8 bytes to the underlying buffer: no newline is added and the locale's
  // encoding plays no part, so the output compares without trimming.
  std::string mutagen = RunCommand(MutagenPython() +
                                   " -c 'import sys, mutagen.oggvorbis as o; "
                                   "sys.stdout.buffer.write(o.OggVorbis(sys.argv[1])[\"title\"][0].encode(\"utf-8\"))' " +
                                   Quote(path));
  EXPECT_EQ(mutagen, kManyScripts);
  // The options drop the section wrapper and the key, leaving the bare value and a line end, which
  // is stripped before comparing.
  std::string ffprobe = RunCommand("ffprobe -v error -show_entries stream_tags=title -of default=nw=1:nk=1 " + Quote(path));
  while (!ffprobe.empty() && ffprobe.back() == '\n') ffprobe.pop_back();
  EXPECT_EQ(ffprobe, kManyScripts);
  EXPECT_EQ(Lines(CommentList(path)), (std::vector<std::string>{"TITLE=" + kManyScripts, "ARTIST=" + kManyScripts}));
}

}  // namespace
}  // namespace audioinfo::test
