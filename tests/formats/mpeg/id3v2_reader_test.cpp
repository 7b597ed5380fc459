// The ID3v2.3 reader: the twelve frames, the genre text, and untrusted sizes.
#include <gtest/gtest.h>

#include "formats/mpeg/id3v2_reader.h"
#include "mpeg_fixture.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"

namespace audioinfo::test {
namespace {

class Id3v2Reading : public ::testing::Test {
 protected:
  std::string Make(const Bytes& tag, int frames = 100) {
    Bytes bytes = tag;
    Append(bytes, Frames(FrameKind{}, frames));
    std::string path = dir_.File("v2.mp3");
    WriteBytes(path, bytes);
    return path;
  }
  void Read(AudioInformation2& o, const Bytes& tag) { ReadInto(o, Make(tag), {false, 2}); }
  TempDir dir_;
};

TEST(GenreFromText, Cases) {
  struct Case {
    const char* text;
    int genre;
  } cases[] = {{"(17)", 17},  {"(17)Rock", 17}, {"(255)", 148}, {"Rock", 17},      {"rock", 12},
               {"Acoustic", 12}, {"Acoustic ", 99}, {"(RX)", 0},    {"", 12},          {"(1)", 1},
               {"(1234)", 12}, {"()", 12},        {"(", 12},      {"Other", 12},     {"SynthPop", 147},
               {"(-5)", -5}};
  for (const Case& c : cases) EXPECT_EQ(GenreFromText(c.text), c.genre) << c.text;
}

TEST_F(Id3v2Reading, TwelveFramesReachTheProperties) {
  Bytes frames;
  for (auto [id, text] : std::initializer_list<std::pair<const char*, const char*>>{
           {"TIT2", "Title"}, {"TPE1", "Artist"}, {"TALB", "Album"}, {"TRCK", "07/12"}, {"TYER", "2003"},
           {"TCON", "(17)"}, {"TCOM", "Composer"}, {"TENC", "Encoder"}, {"TCOP", "Copyright"},
           {"TOPE", "Original"}}) {
    Append(frames, Id3v2TextFrame(id, text));
  }
  Append(frames, Id3v2CommentFrame("Nice"));
  Append(frames, Id3v2Frame("WXXX", Bytes{0, 0, 'h', 't', 't', 'p'}));
  Append(frames, Id3v2Frame("APIC", Bytes(3000, 0xFF)));
  AudioInformation2 o;
  Read(o, Id3v2TagBytes(frames, 500));
  EXPECT_EQ(Narrow(o.infoTitle()), "Title");
  EXPECT_EQ(Narrow(o.infoArtist()), "Artist");
  EXPECT_EQ(Narrow(o.infoAlbum()), "Album");
  EXPECT_EQ(o.infoTrack(), 7);
  EXPECT_EQ(o.infoYear(), 2003);
  EXPECT_EQ(o.infoGenre(), 17);
  EXPECT_EQ(Narrow(o.infoGenreS()), "(17)");
  EXPECT_EQ(Narrow(o.infoComments()), "Nice");
  EXPECT_EQ(Narrow(o.infoComposer()), "Composer");
  EXPECT_EQ(Narrow(o.infoURL()), "http");
  EXPECT_EQ(Narrow(o.infoEncodedBy()), "Encoder");
  EXPECT_EQ(Narrow(o.infoCopyright()), "Copyright");
  EXPECT_EQ(Narrow(o.infoOriginalArtist()), "Original");
  EXPECT_EQ(o.Frequency(), 44100) << "the audio after the tag is found";
}

TEST_F(Id3v2Reading, GenreTextsThroughTheObject) {
  struct Case {
    const char* text;
    std::int16_t genre;
  } cases[] = {{"(255)", 12}, {"Rock", 17}, {"rock", 12}, {"(RX)", 0}, {"", 12}};
  for (const Case& c : cases) {
    AudioInformation2 o;
    Read(o, Id3v2TagBytes(Id3v2TextFrame("TCON", c.text), 10));
    EXPECT_EQ(o.infoGenre(), c.genre) << c.text;
    EXPECT_EQ(Narrow(o.infoGenreS()), c.text);
  }
}

TEST_F(Id3v2Reading, FrameBodiesAsTheReaderSeesThem) {
  Bytes frames = Id3v2Frame("TIT2", Bytes{0});  // the encoding byte alone
  Append(frames, Id3v2TextFrame("TPE1", "After"));
  Append(frames, Id3v2CommentFrame("Text proper", "Desc"));  // the description, less its first byte
  Append(frames, Id3v2Frame("WXXX", Bytes{0, 'D', 'e', 's', 0, 'u', 'r', 'l'}));
  Append(frames, Id3v2TextFrame("TALB", "First"));
  Append(frames, Id3v2TextFrame("TALB", "Second"));
  Append(frames, Id3v2Frame("TCOM", Bytes{1, 0xFF, 0xFE, 'A', 0, 'B', 0}));  // UTF-16 arrives raw
  AudioInformation2 o;
  Read(o, Id3v2TagBytes(frames, 20));
  EXPECT_EQ(Narrow(o.infoTitle()), "");
  EXPECT_EQ(Narrow(o.infoArtist()), "After");
  EXPECT_EQ(Narrow(o.infoComments()), "esc");
  EXPECT_EQ(Narrow(o.infoURL()), "es");
  EXPECT_EQ(Narrow(o.infoAlbum()), "Second");
  EXPECT_EQ(Narrow(o.infoComposer()), "ÿþA");
  EXPECT_EQ(o.infoTrack(), 0);
}

TEST_F(Id3v2Reading, OnlyVersionThreeIsRead) {
  for (int version : {2, 4}) {
    AudioInformation2 o;
    o.put_infoGenreS(u"kept");
    Read(o, Id3v2TagBytes(Id3v2TextFrame("TIT2", "Title"), 10, version));
    EXPECT_EQ(Narrow(o.infoTitle()), "") << version;
    EXPECT_EQ(o.infoGenre(), 12);
    EXPECT_EQ(Narrow(o.infoGenreS()), "");
  }
}

TEST_F(Id3v2Reading, RawSizeBytesAndTheLastPosition) {
  // Size bytes 0 0 2 1: 257 + 10 = 267. A frame header at 267 is still read.
  Bytes body = Id3v2Frame("TXXX", Bytes(247, 'x'));  // 10 + 10 + 247 = 267
  Append(body, Id3v2TextFrame("TIT2", "At the end"));
  const std::array<std::uint8_t, 4> size = {0, 0, 2, 1};
  Bytes tag = Id3v2TagBytesRawSize(size, body);
  Id3v2Tag record;
  std::string path = Make(tag);
  ASSERT_TRUE(ReadId3v2Tag(path, record));
  EXPECT_EQ(record.tagSize, 267);
  EXPECT_EQ(Utf16ToUtf8(record.frameTexts[kFrameTitle]), "At the end");

  // Size bytes above 0x7F are used whole.
  const std::array<std::uint8_t, 4> wide = {0, 0, 0, 0x90};
  Bytes t = Id3v2TagBytesRawSize(wide, Id3v2TextFrame("TIT2", "x"));
  ASSERT_TRUE(ReadId3v2Tag(Make(t), record));
  EXPECT_EQ(record.tagSize, 0x90 + 10);
}

TEST_F(Id3v2Reading, UntrustedSizes) {
  struct Case {
    const char* what;
    Bytes tag;
    bool found;
    const char* title;
  } cases[] = {
      {"tag size beyond the file", Id3v2TagBytesRawSize({0x7F, 0x7F, 0x7F, 0x7F}, Id3v2TextFrame("TIT2", "x")), false, ""},
      {"tag size 0 still holds its header", Id3v2TagBytesRawSize({0, 0, 0, 0}, Id3v2TextFrame("TIT2", "x")), true, "x"},
      {"frame larger than the file", Id3v2TagBytes(Bytes{'T', 'I', 'T', '2', 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 'B', 'i', 'g'}, 10), true, "Big"},
      {"frame size negative", Id3v2TagBytes(Bytes{'T', 'I', 'T', '2', 0x80, 0, 0, 1, 0, 0, 0, 'x'}, 10), true, ""},
      {"frame size zero ends the list", [] { Bytes f = Id3v2Frame("TPE1", {}); Append(f, Id3v2TextFrame("TIT2", "no")); return Id3v2TagBytes(f, 10); }(), true, ""},
      {"frame shorter than its prefix", [] { Bytes f = Id3v2Frame("COMM", Bytes{0, 'e'}); Append(f, Id3v2TextFrame("TIT2", "shifted")); return Id3v2TagBytes(f, 10); }(), true, ""},
      {"truncated header", Bytes{'I', 'D', '3', 3, 0}, false, ""},
  };
  for (const Case& c : cases) {
    std::string path = dir_.File("untrusted.mp3");
    WriteBytes(path, c.tag);
    Id3v2Tag record;
    bool found = ReadId3v2Tag(path, record);
    EXPECT_EQ(found, c.found) << c.what;
    if (found) {
      EXPECT_EQ(Utf16ToUtf8(record.frameTexts[kFrameTitle]), c.title) << c.what;
    }
    AudioInformation2 o;
    ReadInto(o, Make(c.tag), {false, 2});  // and with audio after it: no crash, no hang
  }
}

TEST_F(Id3v2Reading, HugeTextFrameIsReadWhole) {
  std::string big(20000, 'c');
  AudioInformation2 o;
  Read(o, Id3v2TagBytes(Id3v2CommentFrame(big), 10));
  EXPECT_EQ(Narrow(o.infoComments()), big);
}

}  // namespace
}  // namespace audioinfo::test
