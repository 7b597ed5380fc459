// The tag model over MPEG files' ID3v2 tags, against mutagen and ffprobe:
// tags mutagen writes (ID3v2.3 in UTF-16, 2.4 in UTF-8; TXXX, several
// values, COMM, USLT, UFID, WXXX, APIC) read as native entries, unified
// names and pictures byte for byte; every name of the tag table written by
// us reads back the same in mutagen; pictures we write show in ffprobe and
// mutagen; and the save rule: a save writes only the frames of what
// changed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "model/tag_names.h"
#include "platform/text.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"
#include "support/ogg_tools.h"
#include "support/peer_tools.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

using Values = std::vector<std::string>;

std::string Q(const std::string& s) { return ShellQuote(s); }

// A picture bigger than a read's head of a frame: its image stays in the file.
Bytes LargeJpeg() {
  // 20006 bytes in all. Only the JPEG start and end markers are real. As 7 is odd, the filler goes
  // through all 256 byte values before it repeats, so it also holds zeros and 0xFF bytes that must
  // come through unchanged.
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0};
  for (int i = 0; i < 20000; ++i) jpeg.push_back(static_cast<std::uint8_t>(i * 7));
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

// Every text frame as mutagen reads it (its keys are ours), and its pictures.
const char* kMutagenDump = R"(import sys, json, hashlib
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
out = {'#version': [str(t.version[1])]}
for key, f in t.items():
    if key.startswith('APIC'):
        out.setdefault('#pictures', []).append('%d|%s|%s|%s' % (f.type, f.mime, f.desc, hashlib.sha256(f.data).hexdigest()))
    elif key.startswith('UFID'):
        out[key] = [f.data.decode('utf-8')]
    elif key.startswith('W'):
        out.setdefault(key, []).append(f.url)
    elif hasattr(f, 'text'):
        out[key] = [str(x) for x in f.text] if isinstance(f.text, list) else [f.text]
    else:
        out[key] = ['<binary>']
print(json.dumps(out))
)";

// Each frame's bytes as mutagen saw them, to tell which frames a save changed.
const char* kFrameBytes = R"(import sys, hashlib
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
for key in sorted(t.keys()):
    f = t[key]
    print(key, hashlib.sha256(repr(f).encode() + str(getattr(f, 'encoding', '')).encode()).hexdigest())
)";

// mutagen and ffprobe act as independent judges of what we read and write. SetUp makes one
// untagged MP3, each test works on its own copy, and the Python helpers tag that copy or dump it.
// Without the tools the tests are skipped, not failed.
class Id3v2TagModel : public ::testing::Test {
 protected:
  void SetUp() override {
    python_ = MutagenPython();
    if (python_.empty() || !HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "mutagen and ffmpeg are needed";
    plain_ = dir_.File("plain.mp3");
    int status = -1;
    // With -id3v2_version 0 ffmpeg writes no ID3v2 tag. The tests count on that: they put their
    // own tag in front of this file, or check that a save added none.
    RunCommand("ffmpeg -v error -y -f lavfi -i 'sine=f=440:d=1' -ac 1 -c:a libmp3lame -b:a 64k -id3v2_version 0 " +
                   Q(plain_),
               &status);
    // An ffmpeg built without the libmp3lame encoder ends here, which says nothing about our code,
    // so it is a skip.
    if (status != 0) GTEST_SKIP() << "ffmpeg makes no MP3";
  }

  // The script gets the path as sys.argv[1]. Its error output is joined to the result, so a Python
  // traceback shows up in the failure message of a caller that prints the text. Each call
  // overwrites script.py.
  std::string Python(const std::string& script, const std::string& path, int* status = nullptr) {
    const std::string file = dir_.File("script.py");
    WriteBytes(file, Bytes(script.begin(), script.end()));
    return RunCommand(python_ + " " + Q(file) + " " + Q(path) + " 2>&1", status);
  }

  std::string Copy(const std::string& name) {
    const std::string path = dir_.File(name);
    WriteBytes(path, ReadBytes(plain_));
    return path;
  }

  // mutagen translates an older tag to ID3v2.4 frames as it loads it, so the keys here are ID3v2.4
  // names even for an ID3v2.3 file; "#version" still tells the version in the file. A dump that
  // isn't a JSON object fails the test and gives an empty map.
  std::map<std::string, Values> MutagenView(const std::string& path) {
    int status = -1;
    const std::string text = Python(kMutagenDump, path, &status);
    std::map<std::string, Values> out;
    // The last argument turns exceptions off: bad text gives a discarded value, which is no
    // object, so the check below can print what Python said.
    auto json = nlohmann::json::parse(text, nullptr, false);
    EXPECT_TRUE(json.is_object()) << text;
    if (!json.is_object()) return out;
    for (auto& [key, values] : json.items()) {
      for (auto& v : values) out[key].push_back(v.get<std::string>());
    }
    return out;
  }

  // A failed ASSERT leaves only this function; the calling test runs on.
  static void Read(AudioInformation2& o, const std::string& path) {
    o.put_mp3TagVersionAuto(true);
    ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
  }

  // Returns a pointer into the given list, not a copy, and null when no entry has the key. If a
  // key repeats, the first entry is taken.
  static const Values* ValuesOf(const TagList& tags, const std::string& key) {
    for (const TagEntry& e : tags) {
      if (e.key == key) return &e.values;
    }
    return nullptr;
  }

  TempDir dir_;
  std::string python_;
  std::string plain_;
};

// A mutagen script that tags sys.argv[1] in the version with the encoding.
std::string TaggingScript(int version, int encoding) {
  // The script takes the MP3, a PNG and a JPEG path, in that order. Encoding 1 is UTF-16 and 3 is
  // UTF-8. For version 3, mutagen joins several values with "/", so the artists 'One' and 'Two'
  // are stored as "One/Two"; version 4 keeps them apart. The two COMM frames differ in language
  // and description, which makes them separate keys.
  return "import sys\nfrom mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, TDRC, TXXX, COMM, USLT, UFID, WXXX, APIC\nt = ID3()\nE = " + std::to_string(encoding) +
         "\n"
         "t.add(TIT2(encoding=E, text=['" + kManyScriptsUtf8 + "']))\n"
         "t.add(TPE1(encoding=E, text=['One', 'Two']))\n"
         "t.add(TALB(encoding=E, text=['Album']))\n"
         "t.add(TRCK(encoding=E, text=['3/12']))\n"
         "t.add(TDRC(encoding=E, text=['2003-05-01']))\n"
         "t.add(TXXX(encoding=E, desc='MusicBrainz Album Id', text=['album-id']))\n"
         "t.add(TXXX(encoding=E, desc='CATALOGNUMBER', text=['CAT-1']))\n"
         "t.add(COMM(encoding=E, lang='eng', desc='', text=['A comment']))\n"
         "t.add(COMM(encoding=E, lang='deu', desc='Notiz', text=['Anmerkung']))\n"
         "t.add(USLT(encoding=E, lang='eng', desc='', text='Some lyrics'))\n"
         "t.add(UFID(owner='http://musicbrainz.org', data=b'track-id'))\n"
         "t.add(WXXX(encoding=E, desc='', url='http://example.com/'))\n"
         "t.add(APIC(encoding=E, mime='image/png', type=3, desc='Cover', data=open(sys.argv[2], 'rb').read()))\n"
         "t.add(APIC(encoding=E, mime='image/jpeg', type=4, desc='Back', data=open(sys.argv[3], 'rb').read()))\n"
         "t.save(sys.argv[1], v2_version=" + std::to_string(version) + ")\n";
}

TEST_F(Id3v2TagModel, TagsMutagenWritesReadAsNativeEntriesNamesAndPictures) {
  const struct {
    const char* name;
    int version, encoding;
  } cases[] = {{"2.4 in UTF-8", 4, 3}, {"2.3 in UTF-16", 3, 1}, {"2.4 in UTF-16", 4, 1}};
  // One image is tiny and the other larger than the part of a frame a read takes in, so both ways
  // to an image's bytes are tested.
  const Bytes png = OnePixelPng(), jpeg = LargeJpeg();
  const std::string pngPath = dir_.File("cover.png"), jpegPath = dir_.File("back.jpg");
  WriteBytes(pngPath, png);
  WriteBytes(jpegPath, jpeg);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Copy("tagged.mp3");
    const std::string script = dir_.File("tag.py");
    const std::string text = TaggingScript(c.version, c.encoding);
    WriteBytes(script, Bytes(text.begin(), text.end()));
    int status = -1;
    RunCommand(python_ + " " + Q(script) + " " + Q(path) + " " + Q(pngPath) + " " + Q(jpegPath), &status);
    ASSERT_EQ(status, 0);

    AudioInformation2 o;
    Read(o, path);
    EXPECT_EQ(o.NativeTagKind(), "ID3v2");
    const TagList native = o.NativeTags();
    const bool v4 = c.version == 4;
    // The keys are built as mutagen builds them: the frame name, then the description and language
    // where the frame has them. An empty description leaves its place empty, as in "COMM::eng".
    const std::map<std::string, Values> expected = {
        {"TIT2", {kManyScriptsUtf8}},
        {"TPE1", v4 ? Values{"One", "Two"} : Values{"One/Two"}},
        {"TALB", {"Album"}},
        {"TRCK", {"3/12"}},
        {"TDRC", {"2003-05-01"}},  // mutagen writes TDRC into ID3v2.3 tags too
        {"TXXX:MusicBrainz Album Id", {"album-id"}},
        {"TXXX:CATALOGNUMBER", {"CAT-1"}},
        {"COMM::eng", {"A comment"}},
        {"COMM:Notiz:deu", {"Anmerkung"}},
        {"USLT::eng", {"Some lyrics"}},
        {"UFID:http://musicbrainz.org", {"track-id"}},
        {"WXXX:", {"http://example.com/"}},
    };
    // Only the expected keys are looked up, so an extra native entry would not fail here.
    for (const auto& [key, values] : expected) {
      const Values* got = ValuesOf(native, key);
      ASSERT_NE(got, nullptr) << key;
      EXPECT_EQ(*got, values) << key;
    }
    const TagList unified = o.Tags();
    // One frame can feed two names: TRCK "3/12" becomes TRACKNUMBER "3" and TRACKTOTAL "12".
    // COMMENT holds only the comment without a description; the German one, described as "Notiz",
    // stays out of it.
    const std::map<std::string, Values> names = {
        {"TITLE", {kManyScriptsUtf8}}, {"ARTIST", v4 ? Values{"One", "Two"} : Values{"One/Two"}},
        {"TRACKNUMBER", {"3"}},        {"TRACKTOTAL", {"12"}},
        {"DATE", {"2003-05-01"}},      {"MUSICBRAINZ_ALBUMID", {"album-id"}},
        {"CATALOGNUMBER", {"CAT-1"}},  {"COMMENT", {"A comment"}},
        {"LYRICS", {"Some lyrics"}},   {"MUSICBRAINZ_TRACKID", {"track-id"}},
        {"WEBSITE", {"http://example.com/"}},
    };
    for (const auto& [name, values] : names) {
      const Values* got = ValuesOf(unified, name);
      ASSERT_NE(got, nullptr) << name;
      EXPECT_EQ(*got, values) << name;
    }
    // The info properties are the names' first values.
    EXPECT_EQ(Utf16ToUtf8(*o.infoTitle()), kManyScriptsUtf8);
    EXPECT_EQ(Utf16ToUtf8(*o.infoArtist()), v4 ? "One" : "One/Two");
    EXPECT_EQ(Utf16ToUtf8(*o.infoComments()), "A comment");
    EXPECT_EQ(Utf16ToUtf8(*o.infoURL()), "http://example.com/");
    // The year is taken from the front of "2003-05-01", and the track from TRCK's part before the
    // slash.
    EXPECT_EQ(o.infoYear(), 2003);
    EXPECT_EQ(o.infoTrack(), 3);

    const PictureList pictures = o.Pictures();
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].type, PictureFrontCover);
    EXPECT_EQ(pictures[0].mime, "image/png");
    EXPECT_EQ(pictures[0].description, "Cover");
    EXPECT_EQ(pictures[0].size, png.size());
    EXPECT_EQ(pictures[1].type, PictureBackCover);
    EXPECT_EQ(pictures[1].mime, "image/jpeg");
    EXPECT_EQ(pictures[1].description, "Back");
    EXPECT_EQ(pictures[1].size, jpeg.size());
    std::vector<std::uint8_t> data;
    ASSERT_EQ(o.PictureData(0, data), S_OK);
    EXPECT_EQ(data, png);
    ASSERT_EQ(o.PictureData(1, data), S_OK);
    EXPECT_EQ(data, jpeg);
  }
}

// A value for each name of the table, as its format wants it.
Values ValueFor(std::string_view name) {
  // These names need a value of a set form, such as digits, a date, a three-letter language or a
  // twelve-character ISRC. ARTISTS and GENRE get two values to test lists. The std::less<> lets
  // find take the string_view without making a string.
  static const std::map<std::string, Values, std::less<>> special = {
      {"TRACKNUMBER", {"3"}},   {"TRACKTOTAL", {"12"}},  {"DISCNUMBER", {"1"}},        {"DISCTOTAL", {"2"}},
      {"DATE", {"2003-05-01"}}, {"ORIGINALDATE", {"1999"}}, {"BPM", {"120"}},          {"COMPILATION", {"1"}},
      {"ARTISTS", {"One", "Two"}}, {"GENRE", {"Rock", "Pop"}}, {"WEBSITE", {"http://example.com/"}},
      {"LANGUAGE", {"eng"}},    {"ISRC", {"USRC17607839"}},
  };
  if (auto it = special.find(name); it != special.end()) return it->second;
  // The name is part of the value, so text that lands in the wrong frame can't pass for the right
  // one: TITLE gets "TITLE value ..." and ALBUMARTIST "ALBUMARTIST value ...".
  return {std::string(name) + " value " + kManyScriptsUtf8};
}

TEST_F(Id3v2TagModel, EveryNameOfTheTableRoundTripsThroughMutagen) {
  for (int version : {4, 3}) {
    SCOPED_TRACE(version);
    const std::string path = Copy("names.mp3");
    // An untagged file gets an ID3v2.3 tag when saved. For version 4 the copy first gets a small
    // ID3v2.4 tag, whose version the save then keeps; the "#version" check below confirms both.
    if (version == 4) {
      int status = -1;
      Python("import sys\nfrom mutagen.id3 import ID3, TSSE\nt = ID3()\nt.add(TSSE(encoding=0, text=['x']))\n"
             "t.save(sys.argv[1], v2_version=4)\n",
             path, &status);
      ASSERT_EQ(status, 0);
    }
    TagList tags;
    // The list comes from the table itself, so a row added there is tested here too. If its frame
    // needs a special form, ValueFor needs an entry for it.
    for (const TagNameRow& row : TagNameTable()) tags.push_back({std::string(row.unified), ValueFor(row.unified)});
    AudioInformation2 o;
    Read(o, path);
    // SetTags lists here the names that the file's tags can't take; for this table there must be
    // none.
    std::vector<std::string> notHeld;
    EXPECT_EQ(o.SetTags(tags, &notHeld), S_OK);
    EXPECT_TRUE(notHeld.empty());
    // Taken after SetTags but before the save, so mutagen's view of the file is compared with what
    // the object meant to write.
    const TagList native = o.NativeTags();
    ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);

    // Ours reads back what was set (ID3v2.3 joins lists by "/").
    AudioInformation2 again;
    Read(again, path);
    const TagList read = again.Tags();
    for (const TagEntry& entry : tags) {
      const Values* got = ValuesOf(read, entry.key);
      ASSERT_NE(got, nullptr) << entry.key;
      Values want = entry.values;
      // Joining two values is enough, since ValueFor never gives more.
      if (version == 3 && want.size() > 1) want = {want[0] + "/" + want[1]};
      EXPECT_EQ(*got, want) << entry.key;
    }
    // mutagen reads every frame as we meant it.
    const std::map<std::string, Values> peer = MutagenView(path);
    EXPECT_EQ(peer.at("#version"), Values{std::to_string(version)});
    for (const TagEntry& entry : native) {
      std::string key = entry.key;
      // An entry set by its unified name has the bare frame name as its key here, while mutagen
      // adds the empty description and the language: "COMM" must be looked up as "COMM::eng", and
      // "WXXX" as "WXXX:".
      if (key == "COMM" || key == "USLT") key += "::eng";
      if (key == "WXXX") key += ":";
      Values want = entry.values;
      if (version == 3 && want.size() > 1) want = {want[0] + "/" + want[1]};
      // ID3v2.3's own frame for the original release, TORY, holds just a year, and mutagen shows
      // it as TDOR.
      if (version == 3 && key == "TDOR") want = {"1999"};
      ASSERT_TRUE(peer.count(key)) << key;
      EXPECT_EQ(peer.at(key), want) << key;
    }
    // ffprobe shows the common ones.
    EXPECT_EQ(FfprobeEntry(path, "tags:title"), "TITLE value " + kManyScriptsUtf8);
    EXPECT_EQ(FfprobeEntry(path, "tags:album_artist"), "ALBUMARTIST value " + kManyScriptsUtf8);
    // Number and total were set as two names but share one frame, so they must come back joined.
    EXPECT_EQ(FfprobeEntry(path, "tags:track"), "3/12");
    EXPECT_EQ(FfprobeEntry(path, "tags:disc"), "1/2");
    // Only the year is compared, as the two versions store a date in different frames.
    EXPECT_EQ(FfprobeEntry(path, "tags:date").substr(0, 4), "2003");
  }
}

TEST_F(Id3v2TagModel, PicturesWeWriteShowInFfprobeAndMutagen) {
  const std::string path = Copy("pictures.mp3");
  const Bytes png = OnePixelPng(), jpeg = LargeJpeg();
  {
    // The block ends this object's life before the file is read again, so nothing below can come
    // from its memory.
    AudioInformation2 o;
    Read(o, path);
    Picture front;
    front.type = PictureFrontCover;
    front.mime = "image/png";
    front.description = "Front " + kManyScriptsUtf8;
    front.data = png;
    Picture back;
    back.type = PictureBackCover;
    back.mime = "image/jpeg";
    back.data = jpeg;
    ASSERT_EQ(o.SetPictures({front, back}), S_OK);
    ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  }
  std::map<std::string, Values> peer = MutagenView(path);
  ASSERT_EQ(peer["#pictures"].size(), 2u);
  // The dump's line is type, MIME type, description and hash; the prefix stops before the hash.
  // The back cover was given no description, so its line has nothing between the MIME type and the
  // next bar.
  EXPECT_EQ(peer["#pictures"][0].substr(0, 16), "3|image/png|Fron");
  EXPECT_EQ(peer["#pictures"][1].substr(0, 13), "4|image/jpeg|");
  // Each stream prints as codec,flag, and ffprobe shows a tag's picture as a video stream with
  // attached_pic set to 1, hence "png,1" and "mjpeg,1".
  const std::string streams = RunCommand("ffprobe -v error -show_entries stream=codec_name:stream_disposition=attached_pic "
                                         "-of csv=p=0 " + Q(path) + " 2>/dev/null");
  EXPECT_NE(streams.find("png,1"), std::string::npos) << streams;
  EXPECT_NE(streams.find("mjpeg,1"), std::string::npos) << streams;

  // A new description keeps the image; a removed picture is gone; the rest stays.
  AudioInformation2 o;
  Read(o, path);
  PictureList pictures = o.Pictures();
  ASSERT_EQ(pictures.size(), 2u);
  // The description is changed before the erase, which moves this picture from index 1 to 0. The
  // test sets no image data, so the image found after the save must be the one already in the
  // file.
  pictures[1].description = "Back side";
  pictures.erase(pictures.begin());
  ASSERT_EQ(o.SetPictures(pictures), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  AudioInformation2 again;
  Read(again, path);
  ASSERT_EQ(again.Pictures().size(), 1u);
  EXPECT_EQ(again.Pictures()[0].description, "Back side");
  std::vector<std::uint8_t> data;
  ASSERT_EQ(again.PictureData(0, data), S_OK);
  EXPECT_EQ(data, jpeg);
}

TEST_F(Id3v2TagModel, ASaveWritesOnlyTheFramesOfWhatChanged) {
  const std::string path = Copy("rule.mp3");
  const std::string pngPath = dir_.File("cover.png"), jpegPath = dir_.File("back.jpg");
  WriteBytes(pngPath, OnePixelPng());
  WriteBytes(jpegPath, LargeJpeg());
  const std::string script = dir_.File("tag.py");
  const std::string text = TaggingScript(4, 3);
  WriteBytes(script, Bytes(text.begin(), text.end()));
  int status = -1;
  RunCommand(python_ + " " + Q(script) + " " + Q(path) + " " + Q(pngPath) + " " + Q(jpegPath), &status);
  ASSERT_EQ(status, 0);
  const Bytes tagged = ReadBytes(path);

  AudioInformation2 o;
  Read(o, path);
  // Nothing changed: nothing is written.
  ASSERT_EQ(o.SetTags(o.Tags()), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  // The whole file is compared, not just the tag, so even a rewrite with the same meaning but
  // other padding would fail.
  EXPECT_EQ(ReadBytes(path), tagged);

  // Maps each frame's key to a hash of its content and encoding. The dump's lines are "key hash",
  // so spaces are turned into "=" for KeyValues. Spaces inside a key, as in "TXXX:MusicBrainz
  // Album Id", change as well, but alike in every dump, so the maps still compare with one
  // another.
  auto frames = [&] {
    std::map<std::string, std::string> out;
    for (const auto& [key, hash] : KeyValues([&] {
           std::string dump = Python(kFrameBytes, path);
           std::replace(dump.begin(), dump.end(), ' ', '=');
           return dump;
         }())) {
      out[key] = hash;
    }
    return out;
  };
  const std::map<std::string, std::string> before = frames();
  TagList tags = o.Tags();
  // LABEL is new and must add one frame, TPUB. CATALOGNUMBER exists and must change in its own
  // TXXX frame, even with two values. Every other hash has to stay the same.
  tags.push_back({"LABEL", {"A label"}});
  for (TagEntry& entry : tags) {
    if (entry.key == "CATALOGNUMBER") entry.values = {"CAT-2", "CAT-3"};
  }
  ASSERT_EQ(o.SetTags(tags), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  const std::map<std::string, std::string> after = frames();
  for (const auto& [key, hash] : before) {
    if (key == "TXXX:CATALOGNUMBER") {
      EXPECT_NE(after.at(key), hash);
    } else {
      ASSERT_TRUE(after.count(key)) << key;
      EXPECT_EQ(after.at(key), hash) << key;
    }
  }
  EXPECT_EQ(after.size(), before.size() + 1);
  EXPECT_TRUE(after.count("TPUB"));
  EXPECT_EQ(MutagenView(path).at("TXXX:CATALOGNUMBER"), (Values{"CAT-2", "CAT-3"}));

  // A second save of the same state writes nothing.
  const Bytes saved = ReadBytes(path);
  // The same object saves again without a new read, so it must know that its state is already in
  // the file.
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), saved);

  // Removing a name removes its frame alone.
  AudioInformation2 again;
  Read(again, path);
  TagList fewer;
  // SetTags takes the full list, so a name is removed by leaving it out, not by giving it an empty
  // value.
  for (const TagEntry& entry : again.Tags()) {
    if (entry.key != "LYRICS") fewer.push_back(entry);
  }
  ASSERT_EQ(again.SetTags(fewer), S_OK);
  ASSERT_EQ(again.SaveAudioInformation(HostName(path)), S_OK);
  const std::map<std::string, std::string> removed = frames();
  EXPECT_FALSE(removed.count("USLT::eng"));
  EXPECT_EQ(removed.size(), after.size() - 1);
  // Goes over what is left and looks each frame up in the earlier map, which shows that the
  // remaining frames kept their content.
  for (const auto& [key, hash] : removed) EXPECT_EQ(after.at(key), hash) << key;
}

TEST_F(Id3v2TagModel, AnId3v1TagAloneGetsAnId3v2TagForWhatItCantHold) {
  const std::string path = Copy("v1.mp3");
  int status = -1;
  // mutagen writes both tags here, as v1=2 creates an ID3v1 tag, and then deletes the ID3v2 one.
  // That leaves a file whose only tag is ID3v1.
  Python("import sys\nfrom mutagen.id3 import ID3, TIT2\nt = ID3()\nt.add(TIT2(encoding=0, text=['Old']))\n"
         "t.save(sys.argv[1], v1=2)\nID3(sys.argv[1]).delete(sys.argv[1], delete_v1=False, delete_v2=True)\n",
         path, &status);
  ASSERT_EQ(status, 0);
  AudioInformation2 o;
  Read(o, path);
  const Values* title = ValuesOf(o.NativeTags(), "TIT2");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(*title, Values{"Old"});
  // A title fits ID3v1: no ID3v2 tag is added.
  TagList tags = o.Tags();
  for (TagEntry& entry : tags) {
    if (entry.key == "TITLE") entry.values = {"New"};
  }
  ASSERT_EQ(o.SetTags(tags), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  // An ID3v2 tag at the start would begin with "ID3", so any other first byte shows that none was
  // added.
  EXPECT_NE(ReadBytes(path)[0], 'I');
  // An album artist does not.
  tags.push_back({"ALBUMARTIST", {"Band"}});
  ASSERT_EQ(o.SetTags(tags), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  const std::map<std::string, Values> peer = MutagenView(path);
  EXPECT_EQ(peer.at("TPE2"), Values{"Band"});
  EXPECT_EQ(peer.at("TIT2"), Values{"New"});
}

TEST_F(Id3v2TagModel, AnId3v22TagIsConvertedWhenATagChangeMustBeWritten) {
  const std::string path = Copy("v22.mp3");
  Bytes frames = Id3v22Frame("TT2", EncodedText(0, {u"Old"}));
  Append(frames, Id3v22Frame("TP1", EncodedText(0, {u"Artist"})));
  // The body of an ID3v2.2 picture: encoding 0, a three-letter image format instead of a MIME
  // type, picture type 3 (front cover), the description "c" with its closing zero, then the image.
  Append(frames, Id3v22Frame("PIC", [] {
    Bytes b{0, 'P', 'N', 'G', 3, 'c', 0};
    Append(b, OnePixelPng());
    return b;
  }()));
  Bytes file = Id3v2TagBytes(frames, 64, 2);
  Append(file, ReadBytes(plain_));
  WriteBytes(path, file);
  AudioInformation2 o;
  Read(o, path);
  // The native list names the frame "TIT2" though the file says "TT2", so callers see four-letter
  // names before any conversion is saved.
  ASSERT_NE(ValuesOf(o.NativeTags(), "TIT2"), nullptr);
  ASSERT_EQ(o.Pictures().size(), 1u);
  EXPECT_EQ(o.Pictures()[0].mime, "image/png");
  TagList tags = o.Tags();
  // ID3v2.2 is read but not written back: this one new name makes the save turn the whole tag into
  // ID3v2.3. The untouched title, artist and picture must come along under their new frame names,
  // with the picture's "PNG" written as "image/png".
  tags.push_back({"ALBUMARTIST", {"Band"}});
  ASSERT_EQ(o.SetTags(tags), S_OK);
  ASSERT_EQ(o.SaveAudioInformation(HostName(path)), S_OK);
  const std::map<std::string, Values> peer = MutagenView(path);
  EXPECT_EQ(peer.at("#version"), Values{"3"});
  EXPECT_EQ(peer.at("TIT2"), Values{"Old"});
  EXPECT_EQ(peer.at("TPE1"), Values{"Artist"});
  EXPECT_EQ(peer.at("TPE2"), Values{"Band"});
  ASSERT_EQ(peer.at("#pictures").size(), 1u);
  EXPECT_EQ(peer.at("#pictures")[0].substr(0, 14), "3|image/png|c|");
}

}  // namespace
}  // namespace audioinfo::test
