// Interoperability: WMA files made by ffmpeg are read as ffprobe and mutagen
// read them, and after our save both read back exactly our texts and markers
// while the audio decodes to the same samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "platform/text.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

using nlohmann::json;
using test::TempDir;

// Has ffmpeg make WMA files, reads them through AudioInformation2 and compares the result with
// what ffprobe and python's mutagen say about the same file. The object then saves changes in
// place, and both tools read the file again. Every tool runs through a shell command built as a
// string, so paths and scripts go through Quote, and the tools' JSON output is parsed for
// comparison. A hash of the decoded audio, taken before and after the save, shows that only the
// header data changed. The tests skip themselves where ffmpeg, ffprobe or mutagen is missing.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    // A single quote cannot be escaped inside a single-quoted shell string, so the string is
    // closed, an escaped quote added and a new string opened: it's becomes 'it'\''s'.
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

// A python that has mutagen, or "".
std::string MutagenPython() {
  // The python3 found on the PATH may be another interpreter than the system's, with other
  // packages, so both are tried and the first that can import mutagen wins.
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    int status = -1;
    // The import is the whole check: the exit status is nonzero both when the interpreter is
    // missing and when the module is.
    test::RunCommand(std::string(python) + " -c 'import mutagen.asf' 2>/dev/null", &status);
    if (status == 0) return python;
  }
  return "";
}

// Unlike the ffmpeg calls, this one does not merge stderr into the output, since a message there
// would spoil the JSON. The status check is an EXPECT because an ASSERT cannot stand in a function
// that returns a value.
json Probe(const std::string& path) {
  int status = -1;
  std::string out = test::RunCommand("ffprobe -v error -of json -show_format -show_streams -show_chapters " +
                                         Quote(path),
                                     &status);
  EXPECT_EQ(status, 0);
  return json::parse(out);
}

// mutagen's view: attribute name to the list of values as text.
json Mutagen(const std::string& python, const std::string& path) {
  // str() turns each value into text whatever its attribute type, so a number compares as a
  // string, and an attribute that occurs several times gives a list with several entries.
  std::string script =
      "import json,sys\n"
      "from mutagen.asf import ASF\n"
      "f=ASF(sys.argv[1])\n"
      "print(json.dumps({k:[str(v) for v in vs] for k,vs in f.tags.items()}))\n";
  int status = -1;
  // With -c, python puts "-c" in sys.argv[0], so the path is sys.argv[1] in the script.
  std::string out = test::RunCommand(python + " -c " + Quote(script) + " " + Quote(path), &status);
  EXPECT_EQ(status, 0) << out;
  return json::parse(out);
}

// Hashes the decoded samples, not the file, so changed tags do not alter the result. Error
// messages are merged into the returned text, which makes a decoding error show up as a
// difference.
std::string AudioMd5(const std::string& path) {
  return test::RunCommand("ffmpeg -v error -i " + Quote(path) + " -map 0:a -f md5 - 2>&1");
}

// A missing tag gives "", so callers cannot tell it from an empty one. value() returns a temporary
// object, which the const reference keeps alive to the end of the function.
std::string Tag(const json& probe, const std::string& key) {
  const json& tags = probe["format"].value("tags", json::object());
  return tags.contains(key) ? tags[key].get<std::string>() : std::string();
}

// A null string becomes a visible text, so it never passes for an empty one in a comparison.
std::u16string Text(const AutomationString& s) { return s.value_or(u"<null>"); }

struct MadeFile {
  const char* codec;
  int channels;
  int rate;
};

class WmaInterop : public testing::TestWithParam<MadeFile> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the body can rely on python_ being set.
    if (!test::HaveTool("ffmpeg") || !test::HaveTool("ffprobe")) GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    python_ = MutagenPython();
    if (python_.empty()) GTEST_SKIP() << "python3 with mutagen is needed";
  }
  std::string python_;
};

// Runs once for each MadeFile: make the file, compare the first read with both tools, change texts
// and cues, save over the same path, then compare again.
TEST_P(WmaInterop, ReadsAndWritesAsThePeerToolsDo) {
  const MadeFile& made = GetParam();
  TempDir dir;
  std::string meta = dir.File("meta.txt"), path = dir.File("made.wma");
  {
    // The inner block closes the stream, which flushes the text to disk before ffmpeg reads it.
    // The second and third chapters start at 1.2 s and 2.5 s, between whole seconds, so that
    // rounding becomes visible.
    std::ofstream m(meta);
    m << ";FFMETADATA1\n"
         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1200\ntitle=Intro\n"
         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1200\nEND=2500\ntitle=Middle part\n"
         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2500\nEND=4000\ntitle=End\n";
  }
  int status = -1;
  // The sine is input 0 and the metadata file input 1, which is why both map options name 1. The
  // tone lasts 4 s, the end of the last chapter.
  std::string cmd = "ffmpeg -v error -y -f lavfi -i sine=frequency=330:duration=4:sample_rate=" +
                    std::to_string(made.rate) + " -i " + Quote(meta) +
                    " -map 0:a -map_metadata 1 -map_chapters 1 -ac " + std::to_string(made.channels) + " -c:a " +
                    made.codec +
                    " -b:a 48k -metadata title='A Title' -metadata artist='The Artist' -metadata album='An Album'"
                    " -metadata genre=Jazz -metadata date=1999 -metadata track=5 -metadata composer=Someone"
                    " -metadata comment='Some words' -metadata copyright='(c) Nobody' " +
                    Quote(path) + " 2>&1";
  std::string out = test::RunCommand(cmd, &status);
  ASSERT_EQ(status, 0) << out;

  json probe = Probe(path);
  json mutagen = Mutagen(python_, path);
  const json& stream = probe["streams"][0];
  // ffprobe writes the sample rate and duration as JSON strings but the channel count as a number,
  // hence the conversions here and the plain get<int>() below.
  const int rate = std::stoi(stream["sample_rate"].get<std::string>());
  const double duration = std::stod(probe["format"]["duration"].get<std::string>());

  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(test::HostName(path)), S_OK);
  EXPECT_EQ(o.Type(), FileTypeWma);
  EXPECT_EQ(o.Frequency(), rate);
  EXPECT_EQ(o.Channels(), stream["channels"].get<int>());
  // One WMA frame is at most 2048 samples.
  EXPECT_NEAR(o.Duration(), duration * 1000, 2048.0 * 1000 / rate + 1);
  // The same tolerance counted in samples: 2048 samples are about 46.4 ms at 44100 Hz, and the
  // extra 1 leaves room for rounding.
  EXPECT_NEAR(o.Samples(), duration * rate, 2048 + 1);
  EXPECT_GT(o.Bitrate(), 0);
  EXPECT_FALSE(Text(o.FormatString()).empty());

  // Texts as ffprobe reports them.
  EXPECT_EQ(Text(o.infoTitle()), test::U16(Tag(probe, "title")));
  EXPECT_EQ(Text(o.infoArtist()), test::U16(Tag(probe, "artist")));
  EXPECT_EQ(Text(o.infoAlbum()), test::U16(Tag(probe, "album")));
  EXPECT_EQ(Text(o.infoGenreS()), test::U16(Tag(probe, "genre")));
  EXPECT_EQ(Text(o.infoComposer()), test::U16(Tag(probe, "composer")));
  EXPECT_EQ(Text(o.infoComments()), test::U16(Tag(probe, "comment")));
  EXPECT_EQ(Text(o.infoCopyright()), test::U16(Tag(probe, "copyright")));
  // atoi gives 0 for a missing tag, so the object has to report 0 in that case too.
  EXPECT_EQ(o.infoYear(), std::atoi(Tag(probe, "date").c_str()));
  EXPECT_EQ(o.infoTrack(), std::atoi(Tag(probe, "track").c_str()));
  // And as mutagen reports them.
  EXPECT_EQ(Text(o.infoTitle()), test::U16(mutagen["Title"][0].get<std::string>()));
  // mutagen shows the attribute names stored in the file, where ffprobe uses its own: its artist
  // is "Author" here and its comment "Description".
  EXPECT_EQ(Text(o.infoArtist()), test::U16(mutagen["Author"][0].get<std::string>()));
  EXPECT_EQ(Text(o.infoAlbum()), test::U16(mutagen["WM/AlbumTitle"][0].get<std::string>()));
  EXPECT_EQ(Text(o.infoGenreS()), test::U16(mutagen["WM/Genre"][0].get<std::string>()));
  EXPECT_EQ(Text(o.infoComposer()), test::U16(mutagen["WM/Composer"][0].get<std::string>()));
  EXPECT_EQ(Text(o.infoCopyright()), test::U16(mutagen["Copyright"][0].get<std::string>()));
  EXPECT_EQ(Text(o.infoComments()), test::U16(mutagen["Description"][0].get<std::string>()));
  EXPECT_EQ(std::to_string(o.infoTrack()), mutagen["WM/TrackNumber"][0].get<std::string>());

  // Chapters are markers; cues sit at whole seconds.
  const json& chapters = probe["chapters"];
  ASSERT_EQ(o.cueCount(), static_cast<std::int32_t>(chapters.size()));
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    // Cues are numbered from 1, and cuePosition() and cueLabel() speak of the cue selected here.
    o.put_cueNum(static_cast<std::int32_t>(i + 1));
    double start = std::stod(chapters[i]["start_time"].get<std::string>());
    // The start is rounded down to a whole second: 2.5 s at 44100 Hz gives 2 * 44100 = 88200. The
    // tiny addend keeps a time just below a whole second from dropping to the one before.
    EXPECT_EQ(o.cuePosition(), rate * static_cast<std::int32_t>(std::floor(start + 1e-9)));
    EXPECT_EQ(Text(o.cueLabel()), test::U16(chapters[i]["tags"]["title"].get<std::string>()));
  }

  // Our save.
  const std::string md5 = AudioMd5(path);
  o.put_infoTitle(u"Neuer Titel \u00e4\u00f6\u00fc \u4e2d");
  o.put_infoArtist(u"Other Artist");
  o.put_infoAlbum(u"Other Album");
  o.put_infoGenreS(u"Blues");
  // An empty text is expected to remove the attribute: below, mutagen must find no "WM/Composer"
  // at all.
  o.put_infoComposer(u"");
  o.put_infoComments(u"New words");
  o.put_infoCopyright(u"(c) Somebody");
  o.put_infoEncodedBy(u"us");
  o.put_infoOriginalArtist(u"First Artist");
  o.put_infoURL(u"http://example.invalid/");
  o.put_infoYear(2011);
  o.put_infoTrack(9);
  // The cues are Intro, Middle part and End, so this deletes "Middle part". The new cue lies 7
  // samples past 3 s and must come out as a marker at exactly 3 s.
  o.put_cueNum(2);
  o.DeleteCue();
  o.InsertCue(rate * 3 + 7, 0, u"Three");
  ASSERT_EQ(o.SetAudioInformation(test::HostName(path)), S_OK);

  json after = Probe(path);
  json mutagenAfter = Mutagen(python_, path);
  EXPECT_EQ(Tag(after, "title"), "Neuer Titel \u00e4\u00f6\u00fc \u4e2d");
  EXPECT_EQ(Tag(after, "artist"), "Other Artist");
  EXPECT_EQ(Tag(after, "album"), "Other Album");
  EXPECT_EQ(Tag(after, "genre"), "Blues");
  EXPECT_EQ(Tag(after, "composer"), "");
  EXPECT_EQ(Tag(after, "comment"), "New words");
  EXPECT_EQ(Tag(after, "copyright"), "(c) Somebody");
  EXPECT_EQ(Tag(after, "encoded_by"), "us");
  EXPECT_EQ(Tag(after, "track"), "9");
  EXPECT_EQ(Tag(after, "WM/Year"), "2011");
  // The year must stand in "WM/Year" alone, with no date tag left beside it.
  EXPECT_EQ(Tag(after, "date"), "");
  EXPECT_EQ(Tag(after, "WM/OriginalArtist"), "First Artist");
  EXPECT_EQ(Tag(after, "WM/AuthorURL"), "http://example.invalid/");

  // A missing attribute gives an empty list, so comparing with V{} checks that the attribute is
  // absent, not merely empty.
  auto values = [&](const std::string& key) {
    return mutagenAfter.contains(key) ? mutagenAfter[key].get<std::vector<std::string>>() : std::vector<std::string>{};
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(values("Title"), V{"Neuer Titel \u00e4\u00f6\u00fc \u4e2d"});
  // Names are compared with their case, so this shows that no second, lower-case title is left
  // beside "Title".
  EXPECT_EQ(values("title"), V{});
  EXPECT_EQ(values("Author"), V{"Other Artist"});
  EXPECT_EQ(values("WM/AlbumTitle"), V{"Other Album"});
  EXPECT_EQ(values("WM/Genre"), V{"Blues"});
  EXPECT_EQ(values("WM/Composer"), V{});
  EXPECT_EQ(values("Description"), V{"New words"});
  EXPECT_EQ(values("Copyright"), V{"(c) Somebody"});
  EXPECT_EQ(values("WM/EncodedBy"), V{"us"});
  EXPECT_EQ(values("WM/OriginalArtist"), V{"First Artist"});
  EXPECT_EQ(values("WM/AuthorURL"), V{"http://example.invalid/"});
  EXPECT_EQ(values("WM/Year"), V{"2011"});
  EXPECT_EQ(values("WM/TrackNumber"), V{"9"});

  const json& newChapters = after["chapters"];
  ASSERT_EQ(newChapters.size(), 3u);
  // Start times are compared as exact doubles, which works because 0, 2.5 and 3 have exact binary
  // forms. The order of the chapters counts as well.
  std::vector<std::pair<double, std::string>> got;
  for (const json& c : newChapters) got.emplace_back(std::stod(c["start_time"].get<std::string>()), c["tags"]["title"].get<std::string>());
  // "End" came back as it was read (at 2 whole seconds) and keeps its 2.5 s.
  std::vector<std::pair<double, std::string>> want = {{0, "Intro"}, {2.5, "End"}, {3, "Three"}};
  EXPECT_EQ(got, want);

  EXPECT_EQ(AudioMd5(path), md5);

  // A second read sees what we wrote, and saving again changes nothing.
  AudioInformation2 again;
  again.GetAudioInformation(test::HostName(path));
  EXPECT_EQ(Text(again.infoTitle()), u"Neuer Titel \u00e4\u00f6\u00fc \u4e2d");
  EXPECT_EQ(again.Duration(), o.Duration());
  test::Bytes saved = test::ReadBytes(path);
  again.SetAudioInformation(test::HostName(path));
  EXPECT_EQ(test::ReadBytes(path), saved);
}

// An ".asf" file tagged by mutagen with several composers, a rating and
// names of its own, saved by `audioinfo write` with a new title: every
// attribute the user did not change stays as mutagen wrote it.
TEST(WmaTaggedInterop, AttributesTheUserDidNotChangeSurvive) {
  // This test has no fixture, so it does the tool checks itself.
  if (!test::HaveTool("ffmpeg") || !test::HaveTool("ffprobe")) GTEST_SKIP() << "ffmpeg and ffprobe are needed";
  const std::string python = MutagenPython();
  if (python.empty()) GTEST_SKIP() << "python3 with mutagen is needed";
  TempDir dir;
  const std::string path = dir.File("tagged.asf");
  int status = -1;
  std::string out = test::RunCommand("ffmpeg -v error -y -f lavfi -i sine=duration=1:sample_rate=44100 -c:a wmav2 "
                                     "-b:a 64k -f asf " + Quote(path) + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  // The values are chosen so that rewriting them would show: the year and track texts hold more
  // than the numbers 1999 and 3, the composer has two values, and one name starts in lower case.
  const std::string tag =
      "import sys\n"
      "from mutagen.asf import ASF, ASFUnicodeAttribute\n"
      "f = ASF(sys.argv[1])\n"
      "f['Title'] = ['Old title']\n"
      "f['Rating'] = ['PG']\n"
      "f['WM/Composer'] = ['First composer', 'Second composer']\n"
      "f['WM/Year'] = ['1999-05-01']\n"
      "f['WM/TrackNumber'] = ['3/12']\n"
      "f['My Own Key'] = ['mine']\n"
      "f['wm/customCase'] = ['cased']\n"
      "f.save()\n";
  out = test::RunCommand(python + " -c " + Quote(tag) + " " + Quote(path), &status);
  ASSERT_EQ(status, 0) << out;
  // Taken after tagging and before the save, as the state that must survive.
  const json before = Mutagen(python, path);

  out = test::RunCommand(std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo write " + Quote(path) +
                             " --set infoTitle=New 2>&1", &status);
  ASSERT_EQ(status, 0) << out;

  json after = Mutagen(python, path);
  EXPECT_EQ(after["Title"], json::array({"New"}));
  // With the old title put back, one comparison covers all the other attributes and also shows
  // that none was added or lost.
  after["Title"] = before["Title"];
  EXPECT_EQ(after, before);
  EXPECT_EQ(Tag(Probe(path), "title"), "New");
  AudioInformation2 o;
  ASSERT_EQ(o.GetAudioInformation(test::HostName(path)), S_OK);
  EXPECT_EQ(o.Type(), FileTypeWma);
  // Of several composers the object gives the first; from "1999-05-01" and "3/12" it takes the
  // leading digits.
  EXPECT_EQ(o.infoComposer(), u"First composer");
  EXPECT_EQ(o.infoYear(), 1999);
  EXPECT_EQ(o.infoTrack(), 3);
}

INSTANTIATE_TEST_SUITE_P(Encoders, WmaInterop,
                         testing::Values(MadeFile{"wmav1", 1, 22050}, MadeFile{"wmav1", 2, 44100},
                                         MadeFile{"wmav2", 1, 44100}, MadeFile{"wmav2", 2, 48000},
                                         MadeFile{"wmav2", 2, 44100}),
                         [](const auto& param) {
                           // gtest needs distinct names made of letters, digits and underscores,
                           // for example "wmav1_1ch_22050", so a codec name with a hyphen would
                           // not do here.
                           return std::string(param.param.codec) + "_" + std::to_string(param.param.channels) + "ch_" +
                                  std::to_string(param.param.rate);
                         });

}  // namespace
}  // namespace audioinfo
