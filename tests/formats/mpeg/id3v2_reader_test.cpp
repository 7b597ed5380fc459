// ID3v2 tags through the object: the twelve frames, the genre text, the
// versions, the automatic choice of tag, and untrusted sizes.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/tags/id3v2_fields.h"
#include "formats/tags/id3v2_header.h"
#include "mpeg_fixture.h"
#include "platform/byte_source.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"

namespace audioinfo::test {
namespace {

// Each test's tag is written in front of generated MPEG audio, so a test can check the tag's
// fields and also that the audio behind the tag is still found.
class Id3v2Reading : public ::testing::Test {
 protected:
  // Each call overwrites the same v2.mp3, so a test that needs two files at once must name its
  // own.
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

// A number in brackets wins over the text behind it: "(17)Rock" is 17. Names match by case, so
// "Rock" is 17 but "rock" falls to 12, the value of "Other". The space matters in "Acoustic ",
// which gives 99 where "Acoustic" gives 12. "(RX)" is 0, while empty or unclosed brackets and the
// four digits of "(1234)" give 12.
TEST(GenreFromText, Cases) {
  struct Case {
    const char* text;
    int genre;
  } cases[] = {{"(17)", 17},  {"(17)Rock", 17}, {"(255)", 148}, {"Rock", 17},      {"rock", 12},
               {"Acoustic", 12}, {"Acoustic ", 99}, {"(RX)", 0},    {"", 12},          {"(1)", 1},
               {"(1234)", 12}, {"()", 12},        {"(", 12},      {"Other", 12},     {"SynthPop", 147},
               {"(-5)", -5}};
  for (const Case& c : cases) EXPECT_EQ(GenreFromText(Utf8ToUtf16(c.text)), c.genre) << c.text;
}

TEST_F(Id3v2Reading, TwelveFramesReachTheProperties) {
  Bytes frames;
  // These ten text frames and the comment and link frames below make the twelve; the APIC frame
  // comes on top.
  for (auto [id, text] : std::initializer_list<std::pair<const char*, const char*>>{
           {"TIT2", "Title"}, {"TPE1", "Artist"}, {"TALB", "Album"}, {"TRCK", "07/12"}, {"TYER", "2003"},
           {"TCON", "(17)"}, {"TCOM", "Composer"}, {"TENC", "Encoder"}, {"TCOP", "Copyright"},
           {"TOPE", "Original"}}) {
    Append(frames, Id3v2TextFrame(id, text));
  }
  Append(frames, Id3v2CommentFrame("Nice"));
  // Encoding byte 0, then an empty description ended by its zero, then the link. The empty
  // description is what makes this the plain URL.
  Append(frames, Id3v23Frame("WXXX", Bytes{0, 0, 'h', 't', 't', 'p'}));
  // A run of 0xFF matches the sync bits of an MPEG frame, so a search for audio that began inside
  // the tag could stop here.
  Append(frames, Id3v23Frame("APIC", Bytes(3000, 0xFF)));
  AudioInformation2 o;
  Read(o, Id3v2TagBytes(frames, 500));
  EXPECT_EQ(Narrow(o.infoTitle()), "Title");
  EXPECT_EQ(Narrow(o.infoArtist()), "Artist");
  EXPECT_EQ(Narrow(o.infoAlbum()), "Album");
  // "07/12" gives 7: the total behind the slash and the leading zero are left out.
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

// The number and the text are checked apart: infoGenreS keeps the frame's text as written, even
// where no genre is found. "(255)" ends as 12 here, though GenreFromText alone returns 148 for it.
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
  Bytes frames = Id3v23Frame("TIT2", Bytes{0});  // the encoding byte alone
  Append(frames, Id3v2TextFrame("TPE1", "After"));
  Append(frames, Id3v2CommentFrame("Text proper", "Desc"));  // described: a key of its own, not the comment
  Append(frames, Id3v23Frame("WXXX", Bytes{0, 'D', 'e', 's', 0, 'u', 'r', 'l'}));
  Append(frames, Id3v2TextFrame("TALB", "First"));
  // When a frame repeats, the first one supplies the property, so the album stays "First".
  Append(frames, Id3v2TextFrame("TALB", "Second"));
  // Encoding 1 is UTF-16 with a byte order mark; 0xFF 0xFE means low byte first, so 'A' 0 'B' 0
  // reads as "AB".
  Append(frames, Id3v23Frame("TCOM", Bytes{1, 0xFF, 0xFE, 'A', 0, 'B', 0}));
  AudioInformation2 o;
  Read(o, Id3v2TagBytes(frames, 20));
  EXPECT_EQ(Narrow(o.infoTitle()), "");
  EXPECT_EQ(Narrow(o.infoArtist()), "After");
  EXPECT_EQ(Narrow(o.infoComments()), "");
  EXPECT_EQ(Narrow(o.infoURL()), "") << "a described link is a key of its own too";
  EXPECT_EQ(Narrow(o.infoAlbum()), "First");
  EXPECT_EQ(Narrow(o.infoComposer()), "AB");
  EXPECT_EQ(o.infoTrack(), 0);
}

TEST_F(Id3v2Reading, EveryVersionIsRead) {
  // ID3v2.2 has three-letter frame names, and UTF-8 (encoding 3) came with ID3v2.4, so each
  // version gets a frame in its own form. The accented letter shows that the encoding is decoded.
  struct Case {
    int version;
    Bytes frames;
  } cases[] = {
      {2, Id3v22Frame("TT2", EncodedText(1, {u"Title \u00e9"}))},
      {3, Id3v23Frame("TIT2", EncodedText(1, {u"Title \u00e9"}))},
      {4, Id3v24Frame("TIT2", EncodedText(3, {u"Title \u00e9"}))},
  };
  for (const Case& c : cases) {
    AudioInformation2 o;
    Read(o, Id3v2TagBytes(c.frames, 10, c.version));
    EXPECT_EQ(Narrow(o.infoTitle()), "Title \u00e9") << c.version;
    EXPECT_EQ(o.Frequency(), 44100) << "the audio after the tag is found";
  }
}

TEST_F(Id3v2Reading, SizeBytesAboveSevenBitsAreUsedWhole) {
  // A tag size normally has seven bits per byte. 0x90 has the eighth set: used whole it is 144,
  // masked it would be 16. With the ten header bytes the total must be 154, not 26.
  const std::array<std::uint8_t, 4> wide = {0, 0, 0, 0x90};
  Bytes body = Id3v2TextFrame("TIT2", "x");
  body.resize(0x90, 0);
  Bytes tag = Id3v2TagBytesRawSize(wide, body);
  MemoryByteSource source(tag);
  Diagnostics quiet;
  std::vector<Id3v2Place> places = LocateId3v2Tags(source, quiet);
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0].header.TotalSize(), 0x90 + 10);
  AudioInformation2 o;
  Read(o, tag);
  EXPECT_EQ(Narrow(o.infoTitle()), "x");
}

TEST_F(Id3v2Reading, AutomaticChoiceTakesTheVersionTwoTagWhenThereIsOne) {
  Bytes v1 = Id3v1Bytes({"Title one", "Artist one", "", "1999", "", 3, 17});
  struct Case {
    const char* what;
    Bytes head;
    const char* title;
  } cases[] = {
      {"both tags", Id3v2TagBytes(Id3v2TextFrame("TIT2", "Title two"), 10), "Title two"},
      {"only ID3v1", {}, "Title one"},
      {"an ID3v2 tag that can't be read", Id3v2TagBytes(Id3v22Frame("TT2", EncodedText(0, {u"x"})), 10, 2, 0x40),
       "Title one"},
  };
  for (const Case& c : cases) {
    Bytes bytes = c.head;
    Append(bytes, Frames(FrameKind{}, 100));
    // ID3v1 is found at the very end of a file, so it must be appended after the audio.
    Append(bytes, v1);
    std::string path = dir_.File("auto.mp3");
    WriteBytes(path, bytes);
    AudioInformation2 o;
    o.put_mp3TagVersionAuto(true);
    o.GetAudioInformation(HostName(path));
    EXPECT_EQ(Narrow(o.infoTitle()), c.title) << c.what;
    EXPECT_EQ(o.mp3TagInfoVersion(), 1) << "the host's setting stays";
  }
}

TEST_F(Id3v2Reading, StackedTagsReadAsOneAndSaveAsOne) {
  // A tagger put a new tag in front of the old one; ffprobe reads the
  // album of the one behind, and so do we, before and after a save.
  Bytes tags = Id3v2TagBytes(Id3v24Frame("TIT2", EncodedText(3, {u"Front"})), 10, 4);
  // The title is in both tags and the album only in this one: the front tag wins a clash, and this
  // one fills the gap.
  Bytes behind = Id3v2TextFrame("TIT2", "Behind");
  Append(behind, Id3v2TextFrame("TALB", "Album"));
  Append(tags, Id3v2TagBytes(behind, 10));
  const std::string path = Make(tags);
  AudioInformation2 o;
  ReadInto(o, path, {false, 2});
  EXPECT_EQ(Narrow(o.infoTitle()), "Front");
  EXPECT_EQ(Narrow(o.infoAlbum()), "Album");
  o.put_infoTitle(u"Saved");
  ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
  const Bytes saved = ReadBytes(path);
  MemoryByteSource source(saved);
  Diagnostics quiet;
  EXPECT_EQ(LocateId3v2Tags(source, quiet).size(), 1u);
  AudioInformation2 back;
  ReadInto(back, path, {false, 2});
  EXPECT_EQ(Narrow(back.infoTitle()), "Saved");
  EXPECT_EQ(Narrow(back.infoAlbum()), "Album");
}

TEST_F(Id3v2Reading, FindingsSayWhatWasSkipped) {
  // Four bytes of decompressed size (9), the zlib header 0x78 0x9C, then three bytes that make no
  // complete stream.
  Bytes frames = Id3v23Frame("TIT2", Bytes{0, 0, 0, 9, 0x78, 0x9C, 1, 2, 3});
  frames[9] = 0x80;  // compressed
  Append(frames, Id3v23Frame("TPE1", {}));
  // This frame stands behind both skipped ones, so its text proves that the reader goes on after
  // them.
  Append(frames, Id3v23Frame("TALB", EncodedText(0, {u"Album"})));
  AudioInformation2 o;
  o.put_DiagnosticsEnabled(true);
  Read(o, Id3v2TagBytes(frames, 10));
  std::vector<std::string> codes;
  for (const Finding& f : o.Findings()) codes.push_back(f.code);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "id3v2-frame-skipped"), 2) << "the compressed and the empty frame";
  EXPECT_EQ(Narrow(o.infoAlbum()), "Album");
}

TEST_F(Id3v2Reading, UntrustedSizesNeverHurt) {
  // In order: a tag size of 268435455 bytes, far past the end of the file; a size of zero with a
  // frame behind it; a frame size of 0x7FFFFFFF; one of 0x80000001, negative if held in a signed
  // 32-bit value; an ID3v2.4 frame flagged as unsynchronised with a data length, whose two bytes
  // can't hold that four-byte length; and a header cut after five of its ten bytes. Whatever
  // becomes of the title, the audio must be found.
  const Bytes tags[] = {
      Id3v2TagBytesRawSize({0x7F, 0x7F, 0x7F, 0x7F}, Id3v2TextFrame("TIT2", "x")),
      Id3v2TagBytesRawSize({0, 0, 0, 0}, Id3v2TextFrame("TIT2", "x")),
      Id3v2TagBytes(Bytes{'T', 'I', 'T', '2', 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 'B', 'i', 'g'}, 10),
      Id3v2TagBytes(Bytes{'T', 'I', 'T', '2', 0x80, 0, 0, 1, 0, 0, 0, 'x'}, 10),
      Id3v2TagBytes(Id3v24Frame("TIT2", Bytes{0x7F, 0xFF}, 0x0003), 10, 4),
      Bytes{'I', 'D', '3', 3, 0},
  };
  for (const Bytes& tag : tags) {
    for (bool automatic : {false, true}) {
      AudioInformation2 o;
      o.put_mp3TagVersionAuto(automatic);
      ReadInto(o, Make(tag), {false, 2});
      EXPECT_EQ(o.Frequency(), 44100);
    }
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
