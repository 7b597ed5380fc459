// The tag model on WMA files ffmpeg made and mutagen tagged: every attribute
// reads as an entry (several values, numbers in decimal), WM/Picture
// attributes as pictures whose images come out byte for byte; our saves
// read back in mutagen and ffprobe, a save that changes nothing writes
// nothing, and one changed name changes only its attributes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "support/asf_builder.h"
#include "support/peer_tools.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

using Values = std::vector<std::string>;

// Every attribute mutagen reads: "name=type:value|type:value" (byte arrays
// as their length and a checksum); "#pictures" lists the WM/Picture images'
// lengths.
constexpr const char* kMutagenAttributes =
    "import sys, zlib, mutagen.asf as a\n"
    "f = a.ASF(sys.argv[1])\n"
    "pictures = []\n"
    "for k, vs in f.tags.items():\n"
    "    out = []\n"
    "    for v in vs:\n"
    "        if v.TYPE == a.BYTEARRAY:\n"
    "            out.append('bytes:%d:%x' % (len(v.value), zlib.crc32(v.value)))\n"
    "            if k == 'WM/Picture': pictures.append(str(len(v.value)))\n"
    "        else:\n"
    "            out.append('%d:%s' % (v.TYPE, v.value))\n"
    "    print(k + '=' + '|'.join(out))\n"
    "print('#pictures=' + ','.join(pictures))\n";

// mutagen's own tagging: several values, numbers, a boolean, a small
// picture and one of more than 64 KiB (mutagen puts it in the Metadata
// Library).
constexpr const char* kMutagenTagging =
    "import sys, struct, mutagen.asf as a\n"
    "f = a.ASF(sys.argv[1])\n"
    "def picture(kind, mime, text, data):\n"
    "    return a.ASFByteArrayAttribute(struct.pack('<BI', kind, len(data)) + mime.encode('utf-16-le') + b'\\0\\0'"
    " + text.encode('utf-16-le') + b'\\0\\0' + data)\n"
    "f['Title'] = 'The Title'\n"
    "f['Author'] = ['One', 'Two']\n"
    "f['WM/AlbumTitle'] = 'The Album'\n"
    "f['WM/Genre'] = ['Rock', 'Jazz']\n"
    "f['WM/TrackNumber'] = a.ASFDWordAttribute(7)\n"
    "f['WM/IsCompilation'] = a.ASFBoolAttribute(True)\n"
    "f['MusicBrainz/Album Id'] = 'mb-album'\n"
    "f['Own Name'] = 'own'\n"
    "f['WM/Picture'] = [picture(3, 'image/jpeg', 'front', b'\\xff\\xd8\\xff' + bytes(range(256)) * 2),"
    " picture(4, 'image/png', 'back', b'\\x89PNG' + bytes(70000))]\n"
    "f.save()\n";

// gtest builds a new fixture for each test, so each test has a directory and a one-second WMA of
// its own and a save in one can't reach another. The library works on path_, and Attributes() then
// shows what mutagen finds in the same file, so what we wrote is judged by a reader that shares no
// code with us.
class AsfTagModel : public ::testing::Test {
 protected:
  // A skip or a failed assertion in here keeps the test body from running, so the tests may take
  // path_ as an existing WMA. A missing tool skips the test; an ffmpeg that is there but fails to
  // encode makes it fail.
  void SetUp() override {
    if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    python_ = MutagenPython();
    if (python_.empty()) GTEST_SKIP() << "python3 with mutagen (python3-mutagen) is needed";
    path_ = dir_.File("tone.wma");
    int status = -1;
    RunCommand("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1 -c:a wmav2 -b:a 64k '" + path_ +
                   "' 2>&1",
               &status);
    ASSERT_EQ(status, 0);
  }
  // Runs the code with path_ as sys.argv[1]. It goes through a script file because the code is
  // full of quotes that the shell would take as its own. Standard error is mixed into the result,
  // so a Python traceback shows up in the failure message.
  std::string Python(const std::string& code) {
    const std::string script = dir_.File("script.py");
    WriteBytes(script, Bytes(code.begin(), code.end()));
    int status = -1;
    std::string out = RunCommand(python_ + " '" + script + "' '" + path_ + "' 2>&1", &status);
    // This is EXPECT because gtest's ASSERT can't stand in a function that returns a value; after
    // a failure the caller gets the error text as if it were output.
    EXPECT_EQ(status, 0) << out;
    return out;
  }
  // Reads the file as it is on disk at the call, so it has to come after the save it checks. The
  // map sorts by name, so comparing two maps ignores the order of the attributes, while the order
  // of one attribute's values still counts.
  std::map<std::string, std::string> Attributes() { return KeyValues(Python(kMutagenAttributes)); }
  // Gives the values of the first entry with exactly this key, and an empty list when there is
  // none. A case that expects {} therefore checks that no values are listed under the name.
  static Values ValuesOf(const TagList& list, const std::string& key) {
    for (const TagEntry& e : list) {
      if (e.key == key) return e.values;
    }
    return {};
  }
  TempDir dir_;
  std::string python_;
  std::string path_;
};

// One tagged file is read four ways: by native names, by unified names, through the single info
// fields and as pictures. The list of pictures is checked first and the images are fetched after
// it.
TEST_F(AsfTagModel, MutagensAttributesReadAsEntriesAndPictures) {
  Python(kMutagenTagging);
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path_)), S_OK);
  EXPECT_EQ(object.NativeTagKind(), "ASF");
  const TagList native = object.NativeTags();
  struct Case {
    const char* key;
    Values values;
  };
  // Numbers are expected as decimal text: the DWORD 7 reads as "7" and the boolean True as "1".
  const Case nativeCases[] = {
      {"Title", {"The Title"}},          {"Author", {"One", "Two"}},
      {"WM/AlbumTitle", {"The Album"}},  {"WM/Genre", {"Rock", "Jazz"}},
      {"WM/TrackNumber", {"7"}},         {"WM/IsCompilation", {"1"}},
      {"MusicBrainz/Album Id", {"mb-album"}}, {"Own Name", {"own"}},
      {"WM/Picture", {}},  // pictures are not entries
  };
  for (const Case& c : nativeCases) EXPECT_EQ(ValuesOf(native, c.key), c.values) << c.key;
  const TagList unified = object.Tags();
  // The same attributes under their unified names: Author becomes ARTIST and WM/IsCompilation
  // becomes COMPILATION, with both values of a double attribute kept in order.
  const Case unifiedCases[] = {
      {"TITLE", {"The Title"}},   {"ARTIST", {"One", "Two"}},  {"ALBUM", {"The Album"}},
      {"GENRE", {"Rock", "Jazz"}}, {"TRACKNUMBER", {"7"}},     {"COMPILATION", {"1"}},
      {"MUSICBRAINZ_ALBUMID", {"mb-album"}},
  };
  for (const Case& c : unifiedCases) EXPECT_EQ(ValuesOf(unified, c.key), c.values) << c.key;
  // The info fields hold one value, so of the two authors the first is given; the track comes back
  // as a number.
  EXPECT_EQ(object.infoArtist(), u"One");
  EXPECT_EQ(object.infoTrack(), 7);

  const PictureList pictures = object.Pictures();
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].type, PictureFrontCover);
  EXPECT_EQ(pictures[0].mime, "image/jpeg");
  EXPECT_EQ(pictures[0].description, "front");
  // 3 leading bytes and 256 * 2 more make 515. This is the image alone, without the type, MIME and
  // description that stand before it in the attribute.
  EXPECT_EQ(pictures[0].size, 515u);
  // The list tells the size but leaves the image out; PictureData fetches it by its index in this
  // list.
  EXPECT_TRUE(pictures[0].data.empty());
  EXPECT_EQ(pictures[1].type, PictureBackCover);
  EXPECT_EQ(pictures[1].mime, "image/png");
  EXPECT_EQ(pictures[1].description, "back");
  // 4 bytes of signature and 70000 zeros.
  EXPECT_EQ(pictures[1].size, 70004u);
  std::vector<std::uint8_t> image;
  ASSERT_EQ(object.PictureData(0, image), S_OK);
  Bytes front = {0xFF, 0xD8, 0xFF};
  for (int r = 0; r < 2; ++r) {
    for (int i = 0; i < 256; ++i) front.push_back(static_cast<std::uint8_t>(i));
  }
  EXPECT_EQ(Bytes(image.begin(), image.end()), front);
  ASSERT_EQ(object.PictureData(1, image), S_OK);
  Bytes back = {0x89, 'P', 'N', 'G'};
  back.resize(70004, 0);
  EXPECT_EQ(Bytes(image.begin(), image.end()), back);
}

// One object goes through four saves, so the test also shows that after a save its idea of the
// file still matches the disk. Otherwise a later save would write when nothing changed, or miss a
// change.
TEST_F(AsfTagModel, ASaveOfTheSameTagsWritesNothingAndOneChangedNameChangesOnlyIt) {
  Python(kMutagenTagging);
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path_)), S_OK);
  const Bytes before = ReadBytes(path_);
  ASSERT_EQ(object.SetTags(object.Tags()), S_OK);
  // Pictures() comes without the images, so a picture given back with empty data has to count as
  // the one already in the file and must not replace it with nothing.
  ASSERT_EQ(object.SetPictures(object.Pictures()), S_OK);
  ASSERT_EQ(object.SaveAudioInformation(HostName(path_)), S_OK);
  EXPECT_EQ(ReadBytes(path_), before);

  const auto attributesBefore = Attributes();
  TagList changed = object.NativeTags();
  for (TagEntry& e : changed) {
    // Two values become three, so the attribute changes in length and in number of values.
    if (e.key == "WM/Genre") e.values = {"Blues", "Soul", "Funk"};
  }
  ASSERT_EQ(object.SetNativeTags(changed), S_OK);
  ASSERT_EQ(object.SaveAudioInformation(HostName(path_)), S_OK);
  auto attributesAfter = Attributes();
  EXPECT_EQ(attributesAfter["WM/Genre"], "0:Blues|0:Soul|0:Funk");
  // The name is taken out of both maps, and what is left must be equal. That takes in the pictures
  // too, whose entries carry a length and a checksum.
  attributesAfter.erase("WM/Genre");
  auto unchanged = attributesBefore;
  unchanged.erase("WM/Genre");
  EXPECT_EQ(attributesAfter, unchanged);
  // A second save of the same state writes nothing.
  const Bytes saved = ReadBytes(path_);
  ASSERT_EQ(object.SaveAudioInformation(HostName(path_)), S_OK);
  EXPECT_EQ(ReadBytes(path_), saved);

  // A number stays a number.
  for (TagEntry& e : changed) {
    // changed still holds the new genres, so against the file as saved this is the one difference.
    if (e.key == "WM/TrackNumber") e.values = {"12"};
  }
  ASSERT_EQ(object.SetNativeTags(changed), S_OK);
  ASSERT_EQ(object.SaveAudioInformation(HostName(path_)), S_OK);
  // 3 is mutagen's type for a DWORD. Had the text "12" been written as a string, this would read
  // "0:12".
  EXPECT_EQ(Attributes()["WM/TrackNumber"], "3:12");
}

// Unified names set by us, as mutagen and ffprobe read them back.
struct WrittenCase {
  const char* name;
  Values values;
  const char* attribute;  // mutagen's key
  const char* expected;   // mutagen's values as kMutagenAttributes prints them
  const char* ffprobeTag;  // "" where ffprobe shows none
};

// Each row is used three times: to set the tag, to check it with mutagen and ffprobe, and to read
// it back with a new object. The expected values start with "0:", mutagen's type for text, even
// for DISCNUMBER, since it was not a number in the file before. The last row has no unified
// meaning and keeps its name.
const WrittenCase kWritten[] = {
    {"TITLE", {"New Title"}, "Title", "0:New Title", "title"},
    {"ARTIST", {"A", "B"}, "Author", "0:A|0:B", "artist"},
    {"DATE", {"2024"}, "WM/Year", "0:2024", ""},  // ffmpeg names it "WM/Year"
    {"ALBUM", {"An Album"}, "WM/AlbumTitle", "0:An Album", "album"},
    {"ALBUMARTIST", {"The Band"}, "WM/AlbumArtist", "0:The Band", "album_artist"},
    {"GENRE", {"Rock", "Pop"}, "WM/Genre", "0:Rock|0:Pop", ""},
    {"COMPOSER", {"Composer \xC3\xA4"}, "WM/Composer", "0:Composer \xC3\xA4", "composer"},
    {"COMMENT", {"Some words"}, "Description", "0:Some words", "comment"},
    {"COPYRIGHT", {"(c) Us"}, "Copyright", "0:(c) Us", "copyright"},
    {"DISCNUMBER", {"2"}, "WM/PartOfSet", "0:2", "disc"},
    {"LYRICIST", {"Writer"}, "WM/Writer", "0:Writer", ""},
    {"ISRC", {"GBAAA0000001"}, "WM/ISRC", "0:GBAAA0000001", ""},
    {"MUSICBRAINZ_TRACKID", {"mb-track"}, "MusicBrainz/Track Id", "0:mb-track", ""},
    {"REPLAYGAIN_TRACK_GAIN", {"-3.2 dB"}, "REPLAYGAIN_TRACK_GAIN", "0:-3.2 dB", ""},
    {"Own Name", {"own 1", "own 2"}, "Own Name", "0:own 1|0:own 2", ""},
};

// This file has no mutagen tagging: what the peers find is what our save wrote, next to what
// ffmpeg put there.
TEST_F(AsfTagModel, SetTagsAndAnAddedPictureReadBackInThePeers) {
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path_)), S_OK);
  TagList tags;
  for (const WrittenCase& c : kWritten) tags.push_back({c.name, c.values});
  std::vector<std::string> notHeld;
  ASSERT_EQ(object.SetTags(tags, &notHeld), S_OK);
  EXPECT_TRUE(notHeld.empty());
  Picture cover;
  cover.type = PictureFrontCover;
  cover.mime = "image/png";
  cover.description = "cover";
  const Bytes png = OnePixelPng();
  cover.data.assign(png.begin(), png.end());
  ASSERT_EQ(object.SetPictures({cover}), S_OK);
  ASSERT_EQ(object.SaveAudioInformation(HostName(path_)), S_OK);

  auto attributes = Attributes();
  for (const WrittenCase& c : kWritten) {
    EXPECT_EQ(attributes[c.attribute], c.expected) << c.name;
    // ffprobe keeps one of several values: which depends on the objects' order.
    if (*c.ffprobeTag && c.values.size() == 1) {
      // ARTIST has an ffprobe name but two values, so it is checked through mutagen alone.
      EXPECT_EQ(FfprobeEntry(path_, std::string("tags:") + c.ffprobeTag), c.values[0]) << c.name;
    }
  }
  // The attribute's length: 1 byte of type, 4 of image size, "image/png" and "cover" in UTF-16
  // with their terminators (10 and 6 units), then the image. A single number in the list also
  // means a single picture.
  EXPECT_EQ(attributes["#pictures"], std::to_string(1 + 4 + 2 * 10 + 2 * 6 + png.size()));
  EXPECT_NE(RunCommand("ffprobe -v error -show_entries stream=codec_type:stream_disposition=attached_pic "
                       "-of default=nw=1 '" + path_ + "'")
                .find("attached_pic=1"),
            std::string::npos);

  // A new object has to get everything from the file, not from what the first one still holds.
  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(HostName(path_)), S_OK);
  const TagList read = again.Tags();
  for (const WrittenCase& c : kWritten) EXPECT_EQ(ValuesOf(read, c.name), c.values) << c.name;
  ASSERT_EQ(again.Pictures().size(), 1u);
  std::vector<std::uint8_t> image;
  ASSERT_EQ(again.PictureData(0, image), S_OK);
  EXPECT_EQ(Bytes(image.begin(), image.end()), png);
}

// A picture of more than 64 KiB does not fit an Extended Content Description
// value: the pictures go where the first stood, the large ones into the
// Metadata Library (read after it).
TEST_F(AsfTagModel, ALargePictureIsWrittenIntoTheMetadataLibrary) {
  Python(kMutagenTagging);
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path_)), S_OK);
  // Taken before the save, to see that moving pictures between objects leaves another attribute as
  // it was.
  const std::string title = Attributes()["Title"];
  PictureList pictures = object.Pictures();
  Picture large;
  large.type = PictureArtist;
  large.mime = "image/jpeg";
  large.data.assign(100000, 7);
  // It is put in first but is expected back second: the 515-byte picture stays in the Extended
  // Content Description, which is read first, and the two large ones follow in the order given.
  pictures.insert(pictures.begin(), large);
  ASSERT_EQ(object.SetPictures(pictures), S_OK);
  ASSERT_EQ(object.SaveAudioInformation(HostName(path_)), S_OK);
  // 1 + 4 + 22 for "image/jpeg" with its terminator + 2 for the empty description's terminator +
  // 100000 = 100029. The other two values are 39 and 35 bytes longer than their images: 515 gives
  // 554 and 70004 gives 70039.
  const std::size_t largeValue = 1 + 4 + 2 * 11 + 2 + large.data.size();
  EXPECT_EQ(Attributes()["#pictures"], "554," + std::to_string(largeValue) + ",70039");
  EXPECT_EQ(Attributes()["Title"], title);

  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(HostName(path_)), S_OK);
  ASSERT_EQ(again.Pictures().size(), 3u);
  EXPECT_EQ(again.Pictures()[0].size, 515u);
  EXPECT_EQ(again.Pictures()[1].type, PictureArtist);
  std::vector<std::uint8_t> image;
  ASSERT_EQ(again.PictureData(1, image), S_OK);
  EXPECT_EQ(image, large.data);
  EXPECT_EQ(again.Pictures()[2].size, 70004u);
}

// A file without a Header Extension, without attributes: a new name goes
// into a new Extended Content Description, a long value into a Metadata
// Library in a new Header Extension; a numeric attribute keeps its type.
TEST(AsfTagModelBuilt, NewNamesMakeTheObjectsThatHoldThem) {
  TempDir dir;
  const std::string path = dir.File("bare.wma");
  WriteBytes(path, SimpleWma());
  AudioInformation2 object;
  ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(object.NativeTagKind(), "ASF");
  // Shows that the file starts without attributes, so the entries read back later are those set
  // here.
  EXPECT_TRUE(object.NativeTags().empty());
  const std::string lyrics(40000, 'l');  // 80,002 bytes in UTF-16
  ASSERT_EQ(object.SetNativeTags({{"Own", {"a", "b"}}, {"WM/Lyrics", {lyrics}}}), S_OK);
  ASSERT_EQ(object.SaveAudioInformation(HostName(path)), S_OK);

  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(again.NativeTags(), (TagList{{"Own", {"a", "b"}}, {"WM/Lyrics", {lyrics}}}));
  // The header has grown by new objects; the sample rate is still found behind or between them.
  EXPECT_EQ(again.Frequency(), 44100);
  const Bytes saved = ReadBytes(path);
  // Saved by the object that has just read the file, with nothing set, so the bytes must stay.
  ASSERT_EQ(again.SaveAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(ReadBytes(path), saved);
}

}  // namespace
}  // namespace audioinfo::test
