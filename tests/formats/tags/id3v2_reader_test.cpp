// The ID3v2 reader on tags built in memory: the three versions, their flags,
// unsynchronisation, extended headers, frame sizes, text encodings, and the
// frames the object's fields come from.
#include "formats/tags/id3v2_reader.h"

#include <gtest/gtest.h>

#include "formats/tags/id3v2_fields.h"
#include "platform/byte_source.h"
#include "platform/text.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"

namespace audioinfo::test {
namespace {

// Feeds the ID3v2 reader tags built byte by byte and checks what comes out at each stage. ReadTag
// locates the tags, reads the first one, takes its fields, turns them into values and returns all
// of it with the findings. Tests of stacked tags, of which bodies get loaded and of failing reads
// call the reader's functions themselves, because ReadTag stops at the first tag and asks only for
// the bodies the fields need.
struct Read {
  std::optional<Id3v2Tag> tag;
  Id3v2Fields fields;
  Id3Values values;
  std::vector<Finding> findings;
};

// Diagnostics are switched on before the tags are located, so that findings of either step can
// reach the result. Without a tag, fields and values keep their defaults, which is why tests can
// expect an empty title where no tag is read.
Read ReadTag(const Bytes& bytes) {
  MemoryByteSource source(bytes);
  Diagnostics diagnostics;
  diagnostics.Enable(true);
  Read r;
  std::vector<Id3v2Place> places = LocateId3v2Tags(source, diagnostics);
  if (!places.empty()) r.tag = ReadId3v2Tag(source, places.front(), Id3v2Bodies::Fields, diagnostics);
  if (r.tag) {
    r.fields = ReadId3v2Fields(*r.tag);
    r.values = Id3v2Values(r.fields);
  }
  r.findings = diagnostics.findings();
  return r;
}

// Codes are compared as whole strings. A mistyped code is never found, so a check that something
// was not noted would pass without testing anything.
bool Noted(const Read& r, const std::string& code) {
  for (const Finding& f : r.findings) {
    if (f.code == code) return true;
  }
  return false;
}

// The frame of a version: ID3v2.2 takes the three-letter identifier.
Bytes FrameOf(int version, std::string_view id23, std::string_view id22, const Bytes& body) {
  if (version == 2) return Id3v22Frame(id22, body);
  if (version == 4) return Id3v24Frame(id23, body);
  return Id3v23Frame(id23, body);
}

TEST(Id3v2Reader, EveryVersionGivesTheSameFields) {
  for (int version : {2, 3, 4}) {
    Bytes frames;
    Append(frames, FrameOf(version, "TIT2", "TT2", EncodedText(0, {u"Title"})));
    Append(frames, FrameOf(version, "TPE1", "TP1", EncodedText(1, {u"Artist \u00e9"})));
    Append(frames, FrameOf(version, "TALB", "TAL", EncodedText(0, {u"Album"})));
    Append(frames, FrameOf(version, "TRCK", "TRK", EncodedText(0, {u"03/12"})));
    Append(frames, FrameOf(version, version == 4 ? "TDRC" : "TYER", "TYE", EncodedText(0, {u"2003"})));
    Append(frames, FrameOf(version, "TCON", "TCO", EncodedText(0, {u"(17)Rock"})));
    Append(frames, FrameOf(version, "COMM", "COM", EncodedComment(0, "eng", u"", u"Nice")));
    Append(frames, FrameOf(version, "TCOM", "TCM", EncodedText(0, {u"Composer"})));
    Append(frames, FrameOf(version, "WXXX", "WXX", Bytes{0, 0, 'h', 't', 't', 'p'}));
    Append(frames, FrameOf(version, "TENC", "TEN", EncodedText(0, {u"Encoder"})));
    Append(frames, FrameOf(version, "TCOP", "TCR", EncodedText(0, {u"Copyright"})));
    Append(frames, FrameOf(version, "TOPE", "TOA", EncodedText(0, {u"Original"})));
    // These bytes form no picture, yet the frame counts among the 13. Its size also tells the
    // versions apart: 300 is 0x01 0x2C in plain bytes, but 0x02 0x2C in the 7-bit digits of
    // ID3v2.4 (2 x 128 + 44).
    Append(frames, FrameOf(version, "APIC", "PIC", Bytes(300, 0xFF)));
    Read r = ReadTag(Id3v2TagBytes(frames, 64, version));
    ASSERT_TRUE(r.tag) << version;
    const Id3Values& v = r.values;
    EXPECT_EQ(v.title, u"Title") << version;
    EXPECT_EQ(v.artist, u"Artist \u00e9") << version;
    EXPECT_EQ(v.album, u"Album");
    EXPECT_EQ(v.track, 3);
    EXPECT_EQ(v.year, 2003);
    EXPECT_EQ(v.genre, 17);
    EXPECT_EQ(v.genreText, u"(17)Rock");
    EXPECT_EQ(v.comments, u"Nice");
    EXPECT_EQ(v.composer, u"Composer");
    EXPECT_EQ(v.url, u"http");
    EXPECT_EQ(v.encodedBy, u"Encoder");
    EXPECT_EQ(v.copyright, u"Copyright");
    EXPECT_EQ(v.originalArtist, u"Original");
    EXPECT_EQ(r.tag->frames.size(), 13u);
  }
}

TEST(Id3v2Reader, EveryTextEncodingInEveryTextFrame) {
  // The emoji takes two UTF-16 units, so surrogate pairs are covered too. Encoding 0 can't hold
  // this text, so the loop leaves it out and a tag of its own tests it below.
  const std::u16string text = u"Caf\u00e9 \u65e5\u672c\u8a9e \u03a9\u03bc\u03ad\u03b3\u03b1 \U0001F600";
  for (int encoding : {1, 2, 3}) {
    for (std::string_view id : {"TIT2", "TPE1", "TALB", "TCON", "TCOM", "TENC", "TCOP", "TOPE"}) {
      Read r = ReadTag(Id3v2TagBytes(Id3v24Frame(id, EncodedText(encoding, {text})), 10, 4));
      ASSERT_TRUE(r.tag);
      const int field = Id3FieldOfFrame(id);
      EXPECT_EQ(r.fields.text[static_cast<std::size_t>(field)], text) << id << " in encoding " << encoding;
    }
    Read c = ReadTag(Id3v2TagBytes(Id3v24Frame("COMM", EncodedComment(encoding, "eng", u"", text)), 10, 4));
    EXPECT_EQ(c.values.comments, text) << encoding;
  }
  // ISO-8859-1 reads by the code page.
  Read latin = ReadTag(Id3v2TagBytes(Id3v23Frame("TIT2", Bytes{0, 'C', 'a', 'f', 0xE9, ' ', 0x80}), 10));
  // Byte 0x80 gives the euro sign, as in Windows-1252; ISO-8859-1 itself has a control character
  // there.
  EXPECT_EQ(latin.values.title, u"Caf\u00e9 \u20ac");
  // UTF-16 without a byte order mark is read big-endian, as peers read it; a mark is honoured.
  Read noBom = ReadTag(Id3v2TagBytes(Id3v23Frame("TIT2", Bytes{1, 0, 'A', 0, 'B'}), 10));
  // Taken little-endian, the bytes 0 and 0x41 would give U+4100 instead of A.
  EXPECT_EQ(noBom.values.title, u"AB");
  Read bigBom = ReadTag(Id3v2TagBytes(Id3v23Frame("TIT2", Bytes{1, 0xFE, 0xFF, 0, 'A', 0, 'B'}), 10));
  EXPECT_EQ(bigBom.values.title, u"AB");
}

TEST(Id3v2Reader, ListsOfVersionFourGiveTheirFirstValue) {
  Read r = ReadTag(Id3v2TagBytes(Id3v24Frame("TPE1", EncodedText(3, {u"One", u"Two"})), 10, 4));
  EXPECT_EQ(r.values.artist, u"One");
  // Before version 4 a frame holds one string.
  Read three = ReadTag(Id3v2TagBytes(Id3v23Frame("TPE1", EncodedText(0, {u"One", u"Two"})), 10));
  EXPECT_EQ(three.values.artist, u"One");
}

// The comment is the first COMM with an empty description, whatever its language or place: in the
// first case the German frame wins from third position. If every COMM has a description the
// comment stays empty, with no fallback to one of them.
TEST(Id3v2Reader, TheUsersCommentAndLink) {
  struct Case {
    const char* what;
    std::vector<Bytes> frames;
    std::u16string comment;
  } cases[] = {
      {"the one without a description wins",
       {Id3v23Frame("COMM", EncodedComment(0, "eng", u"iTunNORM", u" 00000A2B")),
        Id3v23Frame("COMM", EncodedComment(0, "eng", u"Songs-DB", u"described")),
        Id3v23Frame("COMM", EncodedComment(1, "deu", u"", u"Sch\u00f6n"))},
       u"Sch\u00f6n"},
      {"a described one is a key of its own, not the comment",
       {Id3v23Frame("COMM", EncodedComment(0, "eng", u"iTunSMPB", u" 0 0")),
        Id3v23Frame("COMM", EncodedComment(0, "eng", u"ID3v1 Comment", u"from a tagger"))},
       u""},
      {"an iTunes comment alone is no comment", {Id3v23Frame("COMM", EncodedComment(0, "eng", u"iTunNORM", u" 1"))}, u""},
      {"the first of two without a description",
       {Id3v23Frame("COMM", EncodedComment(0, "eng", u"", u"first")),
        Id3v23Frame("COMM", EncodedComment(0, "eng", u"", u"second"))},
       u"first"},
  };
  for (const Case& c : cases) {
    Bytes frames;
    for (const Bytes& f : c.frames) Append(frames, f);
    EXPECT_EQ(ReadTag(Id3v2TagBytes(frames, 10)).values.comments, c.comment) << c.what;
  }
  // The description is UTF-16 and ends in two zero bytes, but the link behind it is in single
  // bytes whatever the encoding byte says. This frame comes first and still loses to the one
  // without a description.
  Bytes links = Id3v23Frame("WXXX", Bytes{1, 0xFF, 0xFE, 'D', 0, 0, 0, 'd', 'e', 's', 'c'});
  Append(links, Id3v23Frame("WXXX", Bytes{0, 0, 'h', 't', 't', 'p', ':', '/', '/', 'x'}));
  EXPECT_EQ(ReadTag(Id3v2TagBytes(links, 10)).values.url, u"http://x");
  EXPECT_EQ(ReadTag(Id3v2TagBytes(Id3v23Frame("WXXX", Bytes{1, 0xFF, 0xFE, 'D', 0, 0, 0, 'u'}), 10)).values.url, u"")
      << "a described link is a key of its own";
  // An artist's page is the link too, the first of them.
  Bytes page = Id3v23Frame("WOAR", TextBytes("http://page"));
  Append(page, Id3v23Frame("WXXX", Bytes{0, 0, 'h', 't', 't', 'p', ':', '/', '/', 'x'}));
  EXPECT_EQ(ReadTag(Id3v2TagBytes(page, 10)).values.url, u"http://page");
}

TEST(Id3v2Reader, FirstOfRepeatedFramesWins) {
  Bytes frames = Id3v2TextFrame("TALB", "First");
  Append(frames, Id3v2TextFrame("TALB", "Second"));
  EXPECT_EQ(ReadTag(Id3v2TagBytes(frames, 10)).values.album, u"First");
}

// Each version prefers its own frame whatever the order: with both present, ID3v2.4 takes TDRC
// (2004, although TYER stands first) and ID3v2.3 takes TYER (1999). Alone, either frame serves in
// the other version too. Of a full timestamp only the year counts.
TEST(Id3v2Reader, YearFrames) {
  struct Case {
    int version;
    std::vector<std::pair<std::string_view, std::u16string>> frames;
    int year;
  } cases[] = {
      {4, {{"TDRC", u"2003-05-06T12:00"}}, 2003},
      {4, {{"TYER", u"1999"}, {"TDRC", u"2004"}}, 2004},
      {4, {{"TYER", u"1999"}}, 1999},
      {3, {{"TDRC", u"2004"}, {"TYER", u"1999"}}, 1999},
      {3, {{"TDRC", u"2004"}}, 2004},
  };
  for (const Case& c : cases) {
    Bytes frames;
    for (const auto& [id, text] : c.frames) {
      Append(frames, c.version == 4 ? Id3v24Frame(id, EncodedText(0, {text})) : Id3v23Frame(id, EncodedText(0, {text})));
    }
    EXPECT_EQ(ReadTag(Id3v2TagBytes(frames, 10, c.version)).values.year, c.year) << c.version;
  }
}

// Names match exactly, case and spaces included: Acoustic with its trailing space is 99, but
// without it 12, the number for text that isn't recognised. A name that itself holds a slash
// counts as a whole, so Pop/Funk is 62, whereas Rock/Pop is no name and gives 17 from its first
// part.
TEST(Id3v2Reader, GenreTexts) {
  struct Case {
    std::u16string text;
    int genre;
  } cases[] = {{u"(17)", 17},  {u"(17)Rock", 17}, {u"(255)", 148},  {u"Rock", 17},    {u"rock", 12},
               {u"Acoustic", 12}, {u"Acoustic ", 99}, {u"(RX)", 0},     {u"", 12},        {u"(1)", 1},
               {u"(1234)", 12}, {u"()", 12},       {u"(", 12},       {u"Other", 12},   {u"SynthPop", 147},
               {u"(-5)", -5},  {u"17", 17},       {u"0", 0},        {u"Rock/Pop", 17}, {u"Pop/Funk", 62},
               {u"17/Rock", 17}, {u"1234", 12}};
  for (const Case& c : cases) EXPECT_EQ(GenreFromText(c.text), c.genre) << Utf16ToUtf8(c.text);
  // An ID3v2.4 list: its first entry.
  Read list = ReadTag(Id3v2TagBytes(Id3v24Frame("TCON", EncodedText(0, {u"17", u"Pop"})), 10, 4));
  EXPECT_EQ(list.values.genre, 17);
  EXPECT_EQ(list.values.genreText, u"17");
}

TEST(Id3v2Reader, WholeTagUnsynchronisation) {
  // Text whose UTF-16 holds 0xFF bytes: the tag stores them with a zero after.
  const std::u16string text = u"\u00ff\u00ffy\uffe0";
  // Version 4 is tested apart, as it unsynchronises frame by frame. Here the frame sizes are
  // written before the zeros go in, so a reader that stepped by them through the stored bytes
  // would miss the artist frame.
  for (int version : {2, 3}) {
    Bytes frames = FrameOf(version, "TIT2", "TT2", EncodedText(1, {text}));
    Append(frames, FrameOf(version, "TPE1", "TP1", EncodedText(0, {u"After"})));
    Bytes stored = Unsynchronise(frames);
    // If no zero were inserted, the tag would read the same with or without its flag and the test
    // would prove nothing.
    ASSERT_GT(stored.size(), frames.size());
    Read r = ReadTag(Id3v2TagBytes(stored, 10, version, 0x80));
    ASSERT_TRUE(r.tag) << version;
    EXPECT_EQ(r.values.title, text) << version;
    EXPECT_EQ(r.values.artist, u"After") << version;
  }
}

TEST(Id3v2Reader, FrameUnsynchronisationOfVersionFour) {
  const std::u16string text = u"\u00ff\u00ff\uffe0";
  // The order is the reverse of ID3v2.3: the body is unsynchronised first and then framed, so the
  // frame's size counts the stored bytes, zeros included. Flag 0x0002 marks this frame alone; the
  // artist frame is read as it stands.
  Bytes body = Unsynchronise(EncodedText(1, {text}));
  Bytes frames = Id3v24Frame("TIT2", body, 0x0002);
  Append(frames, Id3v24Frame("TPE1", EncodedText(0, {u"After"})));
  Read r = ReadTag(Id3v2TagBytes(frames, 10, 4));
  EXPECT_EQ(r.values.title, text);
  EXPECT_EQ(r.values.artist, u"After");
  // The tag's flag alone says so as well.
  Read tagFlag = ReadTag(Id3v2TagBytes(Id3v24Frame("TIT2", body), 10, 4, 0x80));
  EXPECT_EQ(tagFlag.values.title, text);
}

// Both valid sizes say 6 but cover different lengths: ID3v2.3 leaves out the four size bytes, so
// the frames start after 10 bytes, while ID3v2.4 counts them, so they start after 6. Mixing the
// two up would miss the title.
TEST(Id3v2Reader, ExtendedHeaders) {
  // ID3v2.3: a size that counts the bytes after it (6), flags, padding size.
  Bytes three = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
  Append(three, Id3v2TextFrame("TIT2", "Three"));
  EXPECT_EQ(ReadTag(Id3v2TagBytes(three, 10, 3, 0x40)).values.title, u"Three");
  // ID3v2.4: a 7-bit size that counts itself, one flag byte, the flags.
  Bytes four = {0, 0, 0, 6, 1, 0};
  Append(four, Id3v24Frame("TIT2", EncodedText(3, {u"Four"})));
  EXPECT_EQ(ReadTag(Id3v2TagBytes(four, 10, 4, 0x40)).values.title, u"Four");
  // One that claims more than the tag holds: the tag is not read, and that is noted.
  Bytes damaged = {0x7F, 0x7F, 0x7F, 0x7F};
  Append(damaged, Id3v2TextFrame("TIT2", "Lost"));
  Read r = ReadTag(Id3v2TagBytes(damaged, 10, 3, 0x40));
  EXPECT_FALSE(r.tag);
  EXPECT_TRUE(Noted(r, "id3v2-tag-not-read"));
}

TEST(Id3v2Reader, PlainFrameSizesInVersionFour) {
  // Frames of 200 and 130 bytes: as 7-bit digits their plain sizes would not line up.
  Bytes frames = Id3v24Frame("TXXX", Bytes(200, 'x'), 0, true);
  // 129 letters and the encoding byte make 130. The plain size bytes 0xC8 and 0x82 have their high
  // bit set, which a 7-bit digit can't have; as digits the sizes are 0x01 0x48 and 0x01 0x02.
  Append(frames, Id3v24Frame("TIT2", EncodedText(0, {std::u16string(129, u'T')}), 0, true));
  Append(frames, Id3v24Frame("TPE1", EncodedText(0, {u"Artist"}), 0, true));
  Read r = ReadTag(Id3v2TagBytes(frames, 100, 4));
  EXPECT_EQ(r.values.title, std::u16string(129, u'T'));
  EXPECT_EQ(r.values.artist, u"Artist");
  EXPECT_TRUE(Noted(r, "id3v2-plain-frame-sizes"));
  // With 7-bit digits the same frames read without a finding.
  Bytes digits = Id3v24Frame("TXXX", Bytes(200, 'x'));
  Append(digits, Id3v24Frame("TIT2", EncodedText(0, {std::u16string(129, u'T')})));
  Read d = ReadTag(Id3v2TagBytes(digits, 100, 4));
  EXPECT_EQ(d.values.title, std::u16string(129, u'T'));
  EXPECT_FALSE(Noted(d, "id3v2-plain-frame-sizes"));
}

TEST(Id3v2Reader, CompressedEncryptedAndEmptyFramesAreSkipped) {
  struct Case {
    int version;
    Bytes frame;
  } cases[] = {
      {3, Id3v23Frame("TIT2", Bytes{0, 0, 0, 9, 0x78, 0x9C, 1, 2, 3})},
      {4, Id3v24Frame("TIT2", Bytes{0, 0, 0, 9, 0x78, 0x9C, 1, 2, 3}, 0x0009)},
      {4, Id3v24Frame("TIT2", Bytes{0x80, 1, 2, 3}, 0x0004)},
  };
  // Bytes 8 and 9 of the frame header are its flags, and 0x80 in the second means compressed in
  // ID3v2.3. In ID3v2.4 compression is 0x0008, used here with 0x0001 for the length in front of
  // the data, and 0x0004 means encrypted.
  cases[0].frame[9] = 0x80;  // compressed
  cases[0].frame[8] = 0;
  for (const Case& c : cases) {
    Bytes frames = c.frame;
    // A valid identifier with size 0 must not be taken for padding, or the album behind it would
    // be lost.
    Append(frames, c.version == 4 ? Id3v24Frame("TPE1", {}) : Id3v23Frame("TPE1", {}));  // empty
    Append(frames, c.version == 4 ? Id3v24Frame("TALB", EncodedText(0, {u"After"}))
                                  : Id3v23Frame("TALB", EncodedText(0, {u"After"})));
    Read r = ReadTag(Id3v2TagBytes(frames, 10, c.version));
    ASSERT_TRUE(r.tag);
    EXPECT_EQ(r.values.title, u"") << c.version;
    EXPECT_EQ(r.values.album, u"After") << "an empty frame does not end the tag";
    EXPECT_TRUE(Noted(r, "id3v2-frame-skipped"));
  }
}

// Flag 0x40 means compression in ID3v2.2 but an extended header in ID3v2.3 and 2.4, so the version
// decides how it is read. The oversized tag claims 268435455 bytes, the largest number four 7-bit
// digits can hold.
TEST(Id3v2Reader, TagsNotRead) {
  struct Case {
    const char* what;
    Bytes tag;
  } cases[] = {
      {"a compressed ID3v2.2 tag", Id3v2TagBytes(Id3v22Frame("TT2", EncodedText(0, {u"x"})), 10, 2, 0x40)},
      {"an unknown version", Id3v2TagBytes(Id3v2TextFrame("TIT2", "x"), 10, 5)},
      {"a size beyond the file", Id3v2TagBytesRawSize({0x7F, 0x7F, 0x7F, 0x7F}, Id3v2TextFrame("TIT2", "x"))},
  };
  for (const Case& c : cases) {
    Read r = ReadTag(c.tag);
    EXPECT_FALSE(r.tag) << c.what;
    EXPECT_TRUE(Noted(r, "id3v2-tag-not-read")) << c.what;
  }
}

// Only the title is compared, since a case may give no tag at all. The size 0x7FFFFFFF is cut at
// the tag's end, which leaves Big and ten bytes of padding, and the first zero ends the string.
// 0x80000001, negative as a signed number, is cut the same way. With a tag size of 0 the frame
// behind the header isn't part of the tag.
TEST(Id3v2Reader, UntrustedSizes) {
  struct Case {
    const char* what;
    Bytes tag;
    std::u16string title;
  } cases[] = {
      // A frame that claims more than the tag holds is read as far as the tag holds it.
      {"frame larger than the tag",
       Id3v2TagBytes(Bytes{'T', 'I', 'T', '2', 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 'B', 'i', 'g'}, 10), u"Big"},
      {"frame size negative", Id3v2TagBytes(Bytes{'T', 'I', 'T', '2', 0x80, 0, 0, 1, 0, 0, 0, 'x'}, 10), u"x"},
      {"a frame id that is no id", Id3v2TagBytes(Bytes{'T', 'i', 't', '2', 0, 0, 0, 2, 0, 0, 0, 'x'}, 10), u""},
      {"frame shorter than its prefix",
       [] {
         // COMM needs an encoding byte and three language bytes, so two are too few; its size
         // still leads to the next frame.
         Bytes f = Id3v23Frame("COMM", Bytes{0, 'e'});
         Append(f, Id3v2TextFrame("TIT2", "after"));
         return Id3v2TagBytes(f, 10);
       }(),
       u"after"},
      {"tag size 0", Id3v2TagBytesRawSize({0, 0, 0, 0}, Id3v2TextFrame("TIT2", "x")), u""},
      {"truncated header", Bytes{'I', 'D', '3', 3, 0}, u""},
  };
  for (const Case& c : cases) {
    Read r = ReadTag(c.tag);
    EXPECT_EQ(r.values.title, c.title) << c.what;
  }
}

TEST(Id3v2Reader, StackedTagsAndTheFooter) {
  Bytes first = Id3v2TagBytes(Id3v2TextFrame("TIT2", "First"), 20);
  Bytes second = Id3v2TagBytes(Id3v24Frame("TIT2", EncodedText(3, {u"Second"})), 20, 4, 0x10);
  Bytes footer = second;
  footer.resize(10);
  footer[0] = '3', footer[1] = 'D', footer[2] = 'I';
  Bytes file = first;
  Append(file, second);
  Append(file, footer);
  MemoryByteSource source(file);
  Diagnostics quiet;
  std::vector<Id3v2Place> places = LocateId3v2Tags(source, quiet);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[1].offset, static_cast<std::int64_t>(first.size()));
  // The end takes in the ten footer bytes. The tag's size field doesn't count them, so going by
  // that alone would stop ten bytes early.
  EXPECT_EQ(EndOfId3v2Tags(places), static_cast<std::int64_t>(file.size()));
  EXPECT_EQ(ReadTag(file).values.title, u"First");
}

TEST(Id3v2Reader, FieldsTheFirstStackedTagLacksComeFromTheOthers) {
  Bytes file = Id3v2TagBytes(Id3v2TextFrame("TIT2", "First"), 20);
  Bytes behind = Id3v2TextFrame("TIT2", "Second");
  Append(behind, Id3v2TextFrame("TALB", "Album"));
  Append(behind, Id3v2CommentFrame("Comment"));
  Append(file, Id3v2TagBytes(behind));
  Append(file, Id3v2TagBytes(Id3v2TextFrame("TPE1", "Artist")));
  MemoryByteSource source(file);
  Diagnostics quiet;
  std::vector<Id3v2Tag> tags;
  for (const Id3v2Place& place : LocateId3v2Tags(source, quiet)) {
    // The optional is dereferenced unchecked, so all three tags must be readable. They are pushed
    // in file order, which makes the position in tags the number that stacked.tag gives.
    tags.push_back(*ReadId3v2Tag(source, place, Id3v2Bodies::Fields, quiet));
  }
  ASSERT_EQ(tags.size(), 3u);
  const StackedId3v2Fields stacked = ReadStackedId3v2Fields(tags);
  const Id3Values v = Id3v2Values(stacked.fields);
  EXPECT_EQ(v.title, u"First");
  EXPECT_EQ(v.album, u"Album");
  EXPECT_EQ(v.comments, u"Comment");
  EXPECT_EQ(v.artist, u"Artist");
  EXPECT_EQ(stacked.tag[kFieldTitle], 0);
  EXPECT_EQ(stacked.tag[kFieldAlbum], 1);
  // The frame number counts within the tag that gave the field: TALB is frame 1 of tag 1, behind
  // that tag's own TIT2. For a field that none of the tags has, the tag number is -1.
  EXPECT_EQ(stacked.fields.frame[kFieldAlbum], 1);
  EXPECT_EQ(stacked.tag[kFieldArtist], 2);
  EXPECT_EQ(stacked.tag[kFieldYear], -1);
}

TEST(Id3v2Reader, BodiesOfOtherFramesAreNotReadForTheFields) {
  Bytes frames = Id3v23Frame("APIC", Bytes(100000, 0xAB));
  Append(frames, Id3v2TextFrame("TIT2", "Title"));
  Bytes tag = Id3v2TagBytes(frames, 10);
  MemoryByteSource source(tag);
  Diagnostics quiet;
  Id3v2Place place = LocateId3v2Tags(source, quiet).front();
  std::optional<Id3v2Tag> fields = ReadId3v2Tag(source, place, Id3v2Bodies::Fields, quiet);
  ASSERT_TRUE(fields);
  ASSERT_EQ(fields->frames.size(), 2u);
  // The picture is still listed, with its body left out, so the title stays frame 1.
  EXPECT_FALSE(fields->frames[0].loaded);
  EXPECT_TRUE(fields->frames[1].loaded);
  std::optional<Id3v2Tag> all = ReadId3v2Tag(source, place, Id3v2Bodies::All, quiet);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->frames[0].body.size(), 100000u);
}

TEST(Id3v2Reader, FailingReads) {
  Bytes frames = Id3v23Frame("APIC", Bytes(100000, 0xAB));
  Append(frames, Id3v2TextFrame("TIT2", "Title"));
  Bytes tag = Id3v2TagBytes(frames, 10);
  MemoryByteSource memory(tag);
  Diagnostics quiet;
  Id3v2Place place = LocateId3v2Tags(memory, quiet).front();
  for (std::int64_t reads = 0; reads < 4; ++reads) {
    FailingByteSource failing(memory, reads);
    std::optional<Id3v2Tag> read = ReadId3v2Tag(failing, place, Id3v2Bodies::All, quiet);
    // No exact result is demanded after a failure: no tag, fewer frames or a shorter body all
    // pass. What must not happen is a result that looks complete, with two frames and all 100000
    // bytes, while the source reports an error.
    EXPECT_FALSE(read && read->frames.size() == 2 && read->frames[0].body.size() == 100000 && failing.ioError() != 0)
        << reads;
  }
}

}  // namespace
}  // namespace audioinfo::test
