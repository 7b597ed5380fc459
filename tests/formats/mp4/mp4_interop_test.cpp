// Files made by ffmpeg (AAC with tags and chapters, moov after the mdat and
// before it, fragmented, ALAC) and tagged by mutagen (cover art, freeform
// items), read and saved by us, checked with ffprobe and mutagen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include "audioinfo/audio_information.h"
#include "formats/mp4/mp4_save_plan.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Makes small MP4 files with ffmpeg and mutagen, reads and saves them through AudioInformation2,
// and asks ffprobe and mutagen what they find in the result. Make builds the file for the current
// Fixture; Probe, Mutagen and the chapter helpers turn the tools' output into text or maps to
// compare, and MD5 sums show whether the audio survived. The tests start with REQUIRE_TOOLS,
// because Make and the helpers run these programs without looking for them first.
const char* kPython = "/usr/bin/python3";

// Mutagen is a Python module and not a program, so the way to find it is to import it. The status
// starts at -1 so that it counts as missing unless the command reports success.
bool HaveTools() {
  int status = -1;
  RunCommand(std::string(kPython) + " -c 'import mutagen' 2>/dev/null", &status);
  return status == 0 && HaveTool("ffmpeg") && HaveTool("ffprobe");
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in. Inside a
// helper it would leave the helper and the test would run on.
#define REQUIRE_TOOLS() \
  if (!HaveTools()) GTEST_SKIP() << "needs ffmpeg, ffprobe and python3-mutagen"

// Keeps the shell from splitting or expanding a path. The text must hold no single quote itself,
// as that would end the quoting.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Splits at the first equals sign, so a value may contain more of them: "a=b=c" gives the key "a"
// and the value "b=c". Lines without one are dropped, which means a value with line breaks keeps
// its first line. A repeated key keeps its last value.
std::map<std::string, std::string> KeyValues(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

// The default format with nw=1 prints plain key=value lines without section marks, as KeyValues
// needs them. Tags arrive with a prefix, as in "TAG:title".
std::map<std::string, std::string> Probe(const std::string& path) {
  return KeyValues(RunCommand("ffprobe -v error -select_streams a:0 -show_entries "
                              "stream=sample_rate,channels,duration:format_tags=title,artist,album,date,track,genre,"
                              "comment,composer,copyright,encoder -of default=nw=1 " +
                              Quote(path)));
}

// mutagen's view: "key=value" per item, covers as their byte count.
std::map<std::string, std::string> Mutagen(const std::string& path) {
  // Takes the first value of an item. Freeform items are bytes and get decoded, while a track is a
  // pair and prints as "(3, 12)". The "or {}" covers a file without tags, which gives an empty
  // map. The script sits in double quotes for the shell, so the Python code keeps to single
  // quotes.
  return KeyValues(RunCommand(std::string(kPython) + " -c \"\nimport sys, mutagen.mp4 as m\nf = m.MP4(sys.argv[1])\n"
                              "for k, v in (f.tags or {}).items():\n"
                              "  print(k + '=' + ('%d bytes' % len(v[0]) if k == 'covr' else "
                              "str(v[0].decode() if isinstance(v[0], bytes) else v[0])))\n\" " +
                              Quote(path)));
}

// With -c copy the sum covers the encoded packets as stored, without decoding them. A chunk offset
// that points at the wrong bytes after a save changes it.
std::string AudioMd5(const std::string& path) {
  return RunCommand("ffmpeg -v error -i " + Quote(path) + " -map 0:a -c copy -f md5 -");
}

struct Fixture {
  // Serves as the test's name and as the file name, so it has to be unique and made of characters
  // that googletest accepts in names.
  const char* name;
  const char* extension;
  const char* codec;   // ffmpeg's arguments for the audio
  const char* layout;  // ffmpeg's -movflags, or ""
  bool chapters;
  bool cover;  // mutagen adds a cover and freeform items
};
// Googletest finds this overload by the argument's type and prints the name in its messages
// instead of the struct's raw bytes.
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

// Without flags ffmpeg writes the moov after the mdat, and faststart moves it to the front. The
// fragmented file keeps its sample tables in fragments instead of the moov. Three of the rows have
// chapters and three are faststart; tests that need one of these skip the others.
const Fixture kFixtures[] = {
    {"AacMoovAtEnd", ".m4a", "-c:a aac -b:a 96k", "", true, false},
    {"AacFaststart", ".m4a", "-c:a aac -b:a 96k", "-movflags +faststart", true, false},
    {"AacFragmented", ".m4a", "-c:a aac -b:a 96k", "-movflags frag_keyframe+empty_moov", false, false},
    {"Alac", ".m4a", "-c:a alac", "", false, false},
    {"AacAudiobook", ".m4b", "-c:a aac -b:a 64k", "-movflags +faststart", true, false},
    {"MutagenTagged", ".m4a", "-c:a aac -b:a 96k", "-movflags +faststart", false, true},
};

class Mp4Interop : public ::testing::TestWithParam<Fixture> {
 protected:
  // The tags and chapters go through a metadata file that is ffmpeg's second input, number 1,
  // while the sound is a generated sine on input 0. Called again in the same test, it would
  // overwrite the file, since the name depends on the fixture alone.
  std::string Make() {
    const Fixture& f = GetParam();
    std::string meta = dir_.File("meta.txt");
    std::string text =
        ";FFMETADATA1\ntitle=T\xC3\xAFtle \xE3\x83\x89\xE3\x83\xA9\xE3\x83\xA0\nartist=\xC3\x84rtist\nalbum=Album\n"
        "date=2021\ntrack=3/12\ngenre=Jazz\ncomment=A comment\ncomposer=Comp\ncopyright=(c) me\n";
    // A time base of 1/1000 puts the second chapter at 1000 ms, which is sample frame 44100 at
    // this rate.
    if (f.chapters) {
      text += "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Intro\n"
              "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Zwei \xC3\xBC\n";
    }
    WriteBytes(meta, Bytes(text.begin(), text.end()));
    std::string out = dir_.File(std::string(f.name) + f.extension);
    int status = -1;
    // Passing -1 to -map_chapters turns chapters off, so a fixture without them does not pick any
    // up from the metadata input.
    RunCommand("ffmpeg -v error -y -f lavfi -i 'sine=frequency=440:duration=2.5:sample_rate=44100' -i " + Quote(meta) +
                   " -map 0:a -map_metadata 1 " + (f.chapters ? "-map_chapters 1 " : "-map_chapters -1 ") + f.codec +
                   " " + f.layout + " -f mp4 " + Quote(out),
               &status);
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failure
    // the path is still returned.
    EXPECT_EQ(status, 0);
    if (f.cover) {
      // The backslashes pass through two readers: four in the C++ source become two for the shell,
      // and one reaches Python as part of the escape \xff. The cover has 2 + 5000 bytes, so
      // Mutagen reports it as "5002 bytes".
      RunCommand(std::string(kPython) + " -c \"\nimport sys, mutagen.mp4 as m\nf = m.MP4(sys.argv[1])\n"
                 "f['covr'] = [m.MP4Cover(b'\\\\xff\\\\xd8' + bytes(5000), m.MP4Cover.FORMAT_JPEG)]\n"
                 "f['----:com.apple.iTunes:MusicBrainz Track Id'] = [b'abc-123']\n"
                 "f['aART'] = ['Album Artist']\nf.save()\n\" " +
                     Quote(out),
                 &status);
      EXPECT_EQ(status, 0);
    }
    return out;
  }
  TempDir dir_;
};

TEST_P(Mp4Interop, ReadsWhatFfprobeAndMutagenRead) {
  REQUIRE_TOOLS();
  std::string path = Make();
  auto probe = Probe(path);
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(object.Type(), FileTypeMp4);
  // A key that ffprobe did not print reads as an empty string here, and std::stoi throws on that.
  EXPECT_EQ(object.Frequency(), std::stoi(probe["sample_rate"]));
  EXPECT_EQ(object.Channels(), std::stoi(probe["channels"]));
  // Within a frame of 1024 (AAC) or 4096 (ALAC) samples.
  EXPECT_NEAR(object.Duration(), std::stod(probe["duration"]) * 1000, 4096 * 1000.0 / 44100);
  EXPECT_EQ(object.infoTitle(), U16(probe["TAG:title"]));
  EXPECT_EQ(object.infoArtist(), U16(probe["TAG:artist"]));
  EXPECT_EQ(object.infoAlbum(), u"Album");
  EXPECT_EQ(object.infoYear(), 2021);
  EXPECT_EQ(object.infoTrack(), 3);
  EXPECT_EQ(object.infoGenreS(), u"Jazz");
  EXPECT_EQ(object.infoComposer(), u"Comp");
  EXPECT_EQ(object.infoCopyright(), u"(c) me");
  EXPECT_EQ(object.infoComments(), u"A comment");
  if (GetParam().chapters) {
    ASSERT_EQ(object.cueCount(), 2);
    object.put_cueNum(2);
    EXPECT_EQ(object.cuePosition(), 44100);
    EXPECT_EQ(object.cueLabel(), u"Zwei \u00FC");
  }
}

TEST_P(Mp4Interop, ANoChangeSaveIsByteForByte) {
  REQUIRE_TOOLS();
  std::string path = Make();
  // Taken before the object touches the file, so that a write during the read would show up as
  // well.
  Bytes before = ReadBytes(path);
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
  ASSERT_EQ(object.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), before);
}

// Each managed field saved alone reads back in mutagen (and ffprobe where
// it names the field); every other item stays, and the audio too.
struct FieldCase {
  const char* property;
  const char* value;
  const char* mutagenKey;
};
// Some keys are split into two literals because a hex escape takes in as many hex digits as
// follow: in "\xA9" "ART" the A would otherwise join the escape, and likewise the first letters of
// alb, cmt and day. The letters n, w, t and g are not hex digits, so those keys can stay whole.
const FieldCase kFields[] = {
    {"infoTitle", "\xD0\x9D\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9 title that is longer than before", "\xC2\xA9nam"},
    {"infoArtist", "\xE6\x96\xB0 Artist", "\xC2\xA9" "ART"},
    {"infoAlbum", "New Album", "\xC2\xA9" "alb"},
    {"infoComments", "New comment", "\xC2\xA9" "cmt"},
    {"infoComposer", "New Composer", "\xC2\xA9wrt"},
    {"infoCopyright", "2027 New", "cprt"},
    {"infoEncodedBy", "Our encoder", "\xC2\xA9too"},
    {"infoGenreS", "Ambient", "\xC2\xA9gen"},
    {"infoYear", "1987", "\xC2\xA9" "day"},
    {"infoTrack", "9", "trkn"},
    {"infoURL", "http://example.org/", "----:com.apple.iTunes:URL"},
    {"infoOriginalArtist", "Someone Else", "----:com.apple.iTunes:ORIGINAL ARTIST"},
};

// A name that matches no line here sets nothing, and the test then fails on mutagen's value. A new
// row in kFields therefore needs its line here. Year and track go through std::stoi, so their
// values must be numbers.
void Put(AudioInformation2& object, const FieldCase& field) {
  const std::string name = field.property;
  const std::u16string text = U16(field.value);
  if (name == "infoTitle") object.put_infoTitle(text);
  if (name == "infoArtist") object.put_infoArtist(text);
  if (name == "infoAlbum") object.put_infoAlbum(text);
  if (name == "infoComments") object.put_infoComments(text);
  if (name == "infoComposer") object.put_infoComposer(text);
  if (name == "infoCopyright") object.put_infoCopyright(text);
  if (name == "infoEncodedBy") object.put_infoEncodedBy(text);
  if (name == "infoGenreS") object.put_infoGenreS(text);
  if (name == "infoURL") object.put_infoURL(text);
  if (name == "infoOriginalArtist") object.put_infoOriginalArtist(text);
  if (name == "infoYear") object.put_infoYear(std::stoi(field.value));
  if (name == "infoTrack") object.put_infoTrack(static_cast<std::int16_t>(std::stoi(field.value)));
}

TEST_P(Mp4Interop, EachFieldSavedAloneReadsBackAndNothingElseChanges) {
  REQUIRE_TOOLS();
  std::string original = Make();
  const std::string md5 = AudioMd5(original);
  const auto before = Mutagen(original);
  for (const FieldCase& field : kFields) {
    SCOPED_TRACE(field.property);
    std::string path = dir_.File(std::string("saved-") + field.property + GetParam().extension);
    // A new copy of the original for each field keeps one field's change out of the next field's
    // comparison.
    WriteBytes(path, ReadBytes(original));
    AudioInformation2 object;
    ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
    Put(object, field);
    ASSERT_EQ(object.SaveAudioInformation(HostName(path)), S_OK);
    auto after = Mutagen(path);
    std::string expected = field.value;
    // The fixture's track is 3 of 12. Saving 9 must keep the total, and mutagen prints the pair as
    // "(9, 12)".
    if (std::string(field.mutagenKey) == "trkn") expected = "(9, 12)";
    EXPECT_EQ(after[field.mutagenKey], expected);
    // Walks the items found before the save, so one that was lost reads as empty and differs from
    // its old value.
    for (const auto& [key, value] : before) {
      if (key != field.mutagenKey) {
        EXPECT_EQ(after[key], value) << key;
      }
    }
    EXPECT_EQ(AudioMd5(path), md5);
    if (std::string(field.property) == "infoTitle") {
      EXPECT_EQ(Probe(path)["TAG:title"], field.value);
    }
    AudioInformation2 again;
    ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(again.Duration(), object.Duration());
    EXPECT_EQ(again.cueCount(), object.cueCount());
  }
}

// Decodes the audio and sums the samples, unlike AudioMd5, which sums the packets. It shows that a
// decoder still gets the same sound from the saved file.
std::string DecodedMd5(const std::string& path) {
  return RunCommand("ffmpeg -v error -i " + Quote(path) + " -map 0:a -f md5 -");
}

// ffprobe's chapters as "start title" lines (start in seconds).
std::string ProbeChapters(const std::string& path) {
  // With p=0 the section name is left out, and a line reads like "0.500000,Ein", with a comma
  // between the time and the title.
  return RunCommand("ffprobe -v error -show_entries chapter=start_time:chapter_tags=title -of csv=p=0 " + Quote(path));
}

// mutagen's chapters (Nero's chpl) as "start title" lines.
std::string MutagenChapters(const std::string& path) {
  return RunCommand(std::string(kPython) + " -c \"\nimport sys, mutagen.mp4 as m\nf = m.MP4(sys.argv[1])\n"
                    "for c in f.chapters: print('%.3f %s' % (c.start, c.title))\n\" " + Quote(path));
}

void SetCues(AudioInformation2& object, const std::vector<std::pair<std::int32_t, std::string>>& cues) {
  // Cue numbers start at 1, so as long as the count is above zero number 1 names a cue, and
  // deleting it until none is left needs no index.
  while (object.cueCount() > 0) {
    object.put_cueNum(1);
    object.DeleteCue();
  }
  for (const auto& [frame, label] : cues) object.InsertCue(frame, 0, U16(label));
}

// Looks at the code alone and not at the message. The callers turn diagnostics on before they read
// the file.
bool Said(const AudioInformation2& object, const std::string& code) {
  for (const Finding& f : object.Findings()) {
    if (f.code == code) return true;
  }
  return false;
}

TEST_P(Mp4Interop, ChangedCuesAreTheChaptersThePeersRead) {
  REQUIRE_TOOLS();
  if (!GetParam().chapters) GTEST_SKIP() << "no chapters in this fixture";
  std::string path = Make();
  // Both blocks below save to the same file one after the other, and both are held against this
  // sum from before the first save.
  const std::string md5 = DecodedMd5(path);
  {
    // As many cues as the chapter track has titles: the track and chpl both change.
    AudioInformation2 object;
    object.put_DiagnosticsEnabled(true);
    ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
    ASSERT_EQ(object.cueCount(), 2);
    // At 44100 Hz frame 22050 is 0.5 seconds, which ffprobe prints with six decimals and our
    // mutagen script with three.
    SetCues(object, {{0, "Ein"}, {22050, "\xC3\xBC"}});
    ASSERT_EQ(object.SaveAudioInformation(HostName(path)), S_OK);
    EXPECT_FALSE(Said(object, "mp4-cues-not-written"));
    EXPECT_EQ(ProbeChapters(path), "0.000000,Ein\n0.500000,\xC3\xBC\n");
    EXPECT_EQ(MutagenChapters(path), "0.000 Ein\n0.500 \xC3\xBC\n");
    EXPECT_EQ(DecodedMd5(path), md5);
    AudioInformation2 again;
    ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
    ASSERT_EQ(again.cueCount(), 2);
    again.put_cueNum(2);
    EXPECT_EQ(again.cuePosition(), 22050);
    EXPECT_EQ(again.cueLabel(), U16("\xC3\xBC"));
    EXPECT_EQ(again.infoTitle(), object.infoTitle());
  }
  {
    // More cues than the track has titles: chpl takes them, the track is left, and that is said.
    AudioInformation2 object;
    object.put_DiagnosticsEnabled(true);
    ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
    // The first block left two chapters in the file, so three cues are one more than the track has
    // titles. Frame 11025 is 0.25 seconds.
    SetCues(object, {{0, "A"}, {11025, "B"}, {44100, "C"}});
    ASSERT_EQ(object.SaveAudioInformation(HostName(path)), S_OK);
    EXPECT_TRUE(Said(object, "mp4-cues-not-written"));
    EXPECT_EQ(MutagenChapters(path), "0.000 A\n0.250 B\n1.000 C\n");
    EXPECT_EQ(DecodedMd5(path), md5);
  }
}

TEST_P(Mp4Interop, AGrownMoovBeforeALargeMdatGoesToTheEnd) {
  REQUIRE_TOOLS();
  // With the moov last, nothing follows it that a larger one would have to push along, so the case
  // needs a faststart file.
  if (std::string(GetParam().layout).find("faststart") == std::string::npos) GTEST_SKIP() << "moov not first";
  std::string path = Make();
  const std::string md5 = DecodedMd5(path);
  const auto size = ReadBytes(path).size();
  const std::string title(6000, 'T');
  {
    // A limit of 0 makes even this small mdat too much to copy, so the save takes the path meant
    // for large files. The limit ends with the block, before the checks.
    ScopedMp4CopyLimitForTesting limit(0);
    AudioInformation2 object;
    ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
    object.put_infoTitle(U16(title));
    ASSERT_EQ(object.SaveAudioInformation(HostName(path)), S_OK);
  }
  const Bytes now = ReadBytes(path);
  // The old moov became free space; the new one follows the mdat.
  const std::string moov = "moov", mdat = "mdat";
  // The search gives the first match. If the old box at the front still had its name, it would be
  // found there, ahead of the mdat.
  EXPECT_LT(std::search(now.begin(), now.end(), mdat.begin(), mdat.end()),
            std::search(now.begin(), now.end(), moov.begin(), moov.end()));
  // The old moov's space stays in the file as a free box, so the growth is the new moov as a whole
  // and not just the longer title. The upper bound guards against a second copy of the audio.
  EXPECT_GT(now.size(), size + title.size());
  EXPECT_LT(now.size(), 2 * size);
  EXPECT_EQ(Probe(path)["TAG:title"], title);
  EXPECT_EQ(Mutagen(path)["\xC2\xA9nam"], title);
  EXPECT_EQ(DecodedMd5(path), md5);
  if (GetParam().chapters) {
    // The chapter track's titles lie in the mdat too, so their offsets have to stay right in the
    // new moov.
    EXPECT_EQ(ProbeChapters(path), "0.000000,Intro\n1.000000,Zwei \xC3\xBC\n");
  }
}

// Each fixture's name becomes part of the test's name, so a failure shows which kind of file it
// came from.
INSTANTIATE_TEST_SUITE_P(Files, Mp4Interop, ::testing::ValuesIn(kFixtures),
                         [](const auto& fixture) { return std::string(fixture.param.name); });

}  // namespace
}  // namespace audioinfo::test
