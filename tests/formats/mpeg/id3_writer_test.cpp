// Writing ID3v1 in place and ID3v2.3 through a replacement file.
#include "formats/mpeg/id3_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "formats/mpeg/id3v2_reader.h"
#include "mpeg_fixture.h"
#include "platform/file.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"

namespace audioinfo::test {
namespace {

Bytes Audio(int frames = 100) { return Frames(FrameKind{}, frames); }

Bytes Tail(const Bytes& b, std::size_t n) { return Bytes(b.end() - static_cast<std::ptrdiff_t>(n), b.end()); }

std::uint32_t Size7(const Bytes& tag) {
  return (std::uint32_t{tag[6]} << 21) | (std::uint32_t{tag[7]} << 14) | (std::uint32_t{tag[8]} << 7) | tag[9];
}

class Id3Writing : public ::testing::Test {
 protected:
  std::string Make(const Bytes& bytes, const std::string& name = "song.mp3") {
    std::string path = dir_.File(name);
    WriteBytes(path, bytes);
    return path;
  }
  // Sets the texts through the object and writes with the given tag version.
  void Write(const std::string& path, int tagVersion, const std::function<void(AudioInformation2&)>& set) {
    AudioInformation2 o;
    o.put_mp3TagInfoVersion(static_cast<std::int16_t>(tagVersion));
    set(o);
    EXPECT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
  }
  TempDir dir_;
};

TEST_F(Id3Writing, Id3v1ReplacesAppendsAndCuts) {
  Bytes audio = Audio();
  Bytes tagged = audio;
  Append(tagged, Id3v1Bytes({"Old", "", "", "", "", 0, 1}));
  std::string withTag = Make(tagged, "with.mp3");
  std::string without = Make(audio, "without.mp3");
  auto setTitle = [](AudioInformation2& o) { o.put_infoTitle(u"New title"); };
  Write(withTag, 1, setTitle);
  Write(without, 1, setTitle);
  for (const std::string& path : {withTag, without}) {
    Bytes now = ReadBytes(path);
    ASSERT_EQ(now.size(), audio.size() + 128) << path;
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), now.begin())) << "audio untouched";
    Bytes expected = Id3v1Bytes({"New title", "", "", "0", "", 0, 12});
    EXPECT_EQ(Tail(now, 128), expected);
  }
  // An empty request cuts the tag off; a file without one keeps its length.
  auto clear = [](AudioInformation2&) {};
  Write(withTag, 1, clear);
  EXPECT_EQ(ReadBytes(withTag), audio);
  std::string plain = Make(audio, "plain.mp3");
  Write(plain, 1, clear);
  EXPECT_EQ(ReadBytes(plain), audio);
}

TEST_F(Id3Writing, Id3v1FieldLimits) {
  std::string path = Make(Audio());
  Write(path, 1, [](AudioInformation2& o) {
    o.put_infoComments(std::u16string(40, u'c'));
    o.put_infoTrack(300);
    o.put_infoGenre(255);
    o.put_infoYear(12345);
    o.put_infoArtist(u"Caf\u00e9 \u20ac \u4e2d");
  });
  Bytes tag = Tail(ReadBytes(path), 128);
  EXPECT_EQ(std::string(tag.begin() + 97, tag.begin() + 125), std::string(28, 'c'));
  EXPECT_EQ(tag[125], 0);
  EXPECT_EQ(tag[126], 44);
  EXPECT_EQ(tag[127], 0);
  EXPECT_EQ(std::string(tag.begin() + 93, tag.begin() + 97), "1234");
  EXPECT_EQ(std::string(tag.begin() + 33, tag.begin() + 41), "Caf\xE9 \x80 ?");
  struct Case {
    std::int16_t genre;
    std::uint8_t byte;
  } genres[] = {{17, 17}, {-1, 0xFF}, {12, 12}, {254, 254}, {300, 45}};
  for (const Case& c : genres) {
    Write(path, 1, [&](AudioInformation2& o) {
      o.put_infoTitle(u"x");
      o.put_infoGenre(c.genre);
    });
    EXPECT_EQ(ReadBytes(path).back(), c.byte) << c.genre;
  }
}

TEST_F(Id3Writing, Id3v1FailedWriteKeepsTheAudio) {
  Bytes audio = Audio();
  std::string path = Make(audio);
  SetWriteLimitForTesting(50);
  Write(path, 1, [](AudioInformation2& o) { o.put_infoTitle(u"x"); });
  SetWriteLimitForTesting(-1);
  EXPECT_EQ(ReadBytes(path), audio);

  Bytes tagged = audio;
  Append(tagged, Id3v1Bytes({"Old", "", "", "", "", 0, 1}));
  std::string path2 = Make(tagged, "tagged.mp3");
  SetWriteLimitForTesting(50);
  Write(path2, 1, [](AudioInformation2& o) { o.put_infoTitle(u"x"); });
  SetWriteLimitForTesting(-1);
  Bytes now = ReadBytes(path2);
  ASSERT_EQ(now.size(), tagged.size());
  EXPECT_TRUE(std::equal(audio.begin(), audio.end(), now.begin()));
}

TEST_F(Id3Writing, EmptyId3v2TagIs1115Bytes) {
  Bytes audio = Audio();
  std::string path = Make(audio);
  Write(path, 2, [](AudioInformation2&) {});
  Bytes now = ReadBytes(path);
  ASSERT_EQ(now.size(), audio.size() + 1115);
  EXPECT_EQ(Bytes(now.begin(), now.begin() + 10), (Bytes{'I', 'D', '3', 3, 0, 0, 0x00, 0x00, 0x08, 0x51}));
  EXPECT_TRUE(std::equal(audio.begin(), audio.end(), now.begin() + 1115));
  // The frames in table order, each with its prefix; the year and track "0".
  Bytes expected;
  for (const auto& entry : Id3FrameTable) {
    Bytes body;
    if (entry.identifier == "COMM") body = {0, 'e', 'n', 'g', 0};
    else if (entry.identifier == "WXXX") body = {0, 0};
    else body = {0};
    if (entry.identifier == "TRCK" || entry.identifier == "TYER") body.push_back('0');
    Append(expected, Id3v2Frame(entry.identifier, body));
  }
  EXPECT_EQ(Bytes(now.begin() + 10, now.begin() + 10 + static_cast<std::ptrdiff_t>(expected.size())), expected);
  EXPECT_EQ(10 + expected.size() + 966, 1115u);
  for (std::size_t i = 10 + expected.size(); i < 1115; ++i) ASSERT_EQ(now[i], 0) << i;
}

TEST_F(Id3Writing, Id3v2RoundTripThroughTheObject) {
  std::string path = Make(Audio());
  Write(path, 2, [](AudioInformation2& o) {
    o.put_infoTitle(u"Title");
    o.put_infoArtist(u"Artist");
    o.put_infoAlbum(u"Album");
    o.put_infoYear(2003);
    o.put_infoTrack(7);
    o.put_infoComments(u"Comment");
    o.put_infoGenre(5);
    o.put_infoGenreS(u"Rock");
    o.put_infoComposer(u"Composer");
    o.put_infoURL(u"http://x");
    o.put_infoEncodedBy(u"Enc");
    o.put_infoCopyright(u"(c)");
    o.put_infoOriginalArtist(u"Orig");
  });
  AudioInformation2 o;
  ReadInto(o, path, {false, 2});
  EXPECT_EQ(Narrow(o.infoTitle()), "Title");
  EXPECT_EQ(Narrow(o.infoArtist()), "Artist");
  EXPECT_EQ(Narrow(o.infoAlbum()), "Album");
  EXPECT_EQ(o.infoYear(), 2003);
  EXPECT_EQ(o.infoTrack(), 7);
  EXPECT_EQ(Narrow(o.infoComments()), "Comment");
  EXPECT_EQ(Narrow(o.infoGenreS()), "Rock");
  EXPECT_EQ(o.infoGenre(), 17) << "the genre number is not written, only the text";
  EXPECT_EQ(Narrow(o.infoComposer()), "Composer");
  EXPECT_EQ(Narrow(o.infoURL()), "http://x");
  EXPECT_EQ(Narrow(o.infoEncodedBy()), "Enc");
  EXPECT_EQ(Narrow(o.infoCopyright()), "(c)");
  EXPECT_EQ(Narrow(o.infoOriginalArtist()), "Orig");
  EXPECT_EQ(o.Frequency(), 44100);
  EXPECT_EQ(o.Samples(), 100 * 1152);
  // Negative year and track are written as "0".
  Write(path, 2, [](AudioInformation2& p) {
    p.put_infoYear(-3);
    p.put_infoTrack(-1);
  });
  Id3v2Tag tag;
  ASSERT_TRUE(ReadId3v2Tag(path, tag));
  EXPECT_EQ(Utf16ToUtf8(tag.frameTexts[kFrameYear]), "0");
  EXPECT_EQ(Utf16ToUtf8(tag.frameTexts[kFrameTrack]), "0");
}

TEST_F(Id3Writing, LongCommentKeepsSevenBitSizeDigits) {
  std::string path = Make(Audio());
  std::u16string comment(20000, u'k');
  Write(path, 2, [&](AudioInformation2& o) { o.put_infoComments(comment); });
  Bytes now = ReadBytes(path);
  for (int i = 6; i < 10; ++i) EXPECT_LT(now[static_cast<std::size_t>(i)], 0x80);
  EXPECT_EQ(Size7(now), 1105u + 20000u);
  Id3v2Tag tag;
  ASSERT_TRUE(ReadId3v2Tag(path, tag));
  EXPECT_EQ(tag.frameTexts[kFrameComments], comment);
  EXPECT_EQ(tag.tagSize, 1115 + 20000);
}

TEST_F(Id3Writing, OldVersionThreeTagIsReplacedOthersStay) {
  Bytes audio = Audio();
  // An ID3v2.3 tag of 2000 bytes in all with a picture frame.
  Bytes frames = Id3v2TextFrame("TIT2", "Old title");
  Append(frames, Id3v2Frame("APIC", Bytes(1000, 0xAB)));
  Bytes old = Id3v2TagBytes(frames, 2000 - 10 - static_cast<int>(frames.size()));
  ASSERT_EQ(old.size(), 2000u);
  Bytes file = old;
  Append(file, audio);
  std::string path = Make(file);
  Write(path, 2, [](AudioInformation2& o) { o.put_infoTitle(u"New"); });
  Bytes now = ReadBytes(path);
  Id3v2Tag tag;
  ASSERT_TRUE(ReadId3v2Tag(path, tag));
  EXPECT_EQ(Bytes(now.begin() + tag.tagSize, now.end()), audio);
  EXPECT_EQ(std::search(now.begin(), now.end(), old.begin() + 10, old.begin() + 30), now.end()) << "old frames gone";

  Bytes v4 = Id3v2TagBytes(Id3v2TextFrame("TIT2", "Four"), 100, 4);
  Bytes file4 = v4;
  Append(file4, audio);
  std::string path4 = Make(file4, "four.mp3");
  Write(path4, 2, [](AudioInformation2& o) { o.put_infoTitle(u"New"); });
  now = ReadBytes(path4);
  ASSERT_TRUE(ReadId3v2Tag(path4, tag));
  EXPECT_EQ(Bytes(now.begin() + tag.tagSize, now.end()), file4) << "the ID3v2.4 tag stays behind the new one";
}

TEST_F(Id3Writing, SecondSaveChangesNothing) {
  for (int version : {1, 2}) {
    Bytes file = Id3v2TagBytes(Id3v2TextFrame("TIT2", "x"), 50);
    Append(file, Audio());
    Append(file, Id3v1Bytes({"y", "", "", "", "", 0, 2}));
    std::string path = Make(file, "twice" + std::to_string(version) + ".mp3");
    auto set = [](AudioInformation2& o) {
      o.put_infoTitle(u"Twice");
      o.put_infoYear(1999);
      o.put_infoGenreS(u"Pop");
    };
    Write(path, version, set);
    Bytes first = ReadBytes(path);
    // Read it back, write the object's own values again.
    AudioInformation2 o;
    ReadInto(o, path, {false, version});
    EXPECT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(ReadBytes(path), first) << "tag version " << version;
  }
}

TEST_F(Id3Writing, UsersTildeFileIsNeverTouchedAndNoTemporaryIsLeft) {
  std::string path = Make(Audio());
  Bytes mine = TextBytes("a user's own backup");
  WriteBytes(path + "~", mine);
  ::chmod(path.c_str(), 0640);
  Write(path, 2, [](AudioInformation2& o) { o.put_infoTitle(u"x"); });
  EXPECT_EQ(ReadBytes(path + "~"), mine);
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"song.mp3", "song.mp3~"}));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the original's permission bits";
}

TEST_F(Id3Writing, Id3v2DiskFullAtEveryStageLeavesTheOriginal) {
  Bytes file = Id3v2TagBytes(Id3v2TextFrame("TIT2", "Keep"), 100);
  Append(file, Audio(300));
  std::string path = Make(file);
  auto size = static_cast<std::int64_t>(file.size());
  for (std::int64_t limit : std::initializer_list<std::int64_t>{0, 10, 500, 1114, 1115, 2000, 60000, size + 900}) {
    SetWriteLimitForTesting(limit);
    Write(path, 2, [](AudioInformation2& o) { o.put_infoTitle(u"Lost"); });
    SetWriteLimitForTesting(-1);
    EXPECT_EQ(ReadBytes(path), file) << "limit " << limit;
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"song.mp3"}) << "limit " << limit;
  }
}

TEST_F(Id3Writing, MissingFileGetsNothing) {
  std::string path = dir_.File("missing.mp3");
  for (int version : {1, 2}) {
    Write(path, version, [](AudioInformation2& o) { o.put_infoTitle(u"x"); });
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(dir_.Entries().empty());
  }
}

}  // namespace
}  // namespace audioinfo::test
