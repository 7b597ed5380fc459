// The ID3v2.3 tag a save builds from the old one: frames carried over, the
// untouched fields' frames kept exactly, the changed ones replaced, every
// version's frames in ID3v2.3's shape.
#include "formats/tags/id3v2_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "formats/tags/id3v2_fields.h"
#include "formats/tags/id3v2_reader.h"
#include "platform/byte_source.h"
#include "platform/text.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"

namespace audioinfo::test {
namespace {

// Checks how old ID3v2 tags and a set of edited field values turn into one ID3v2.3 tag. Rebuild is
// the path most tests take: it reads the values out of the old bytes, lets the test change them,
// builds the new frames from the old tags and the changed values, and wraps them in a tag. Tests
// then compare the raw frame bytes with hand-built ones, or parse the new tag again to see its
// frame ids and values. The values have to come from the same old bytes as the tags, since a field
// counts as changed only by differing from what those tags hold.
std::vector<Id3v2Tag> TagsOf(const Bytes& bytes) { return ReadId3v2TagsOf(bytes, Id3v2Bodies::All); }

Id3Values ValuesOf(const Bytes& tag) {
  std::vector<Id3v2Tag> tags = TagsOf(tag);
  return Id3v2Values(ReadStackedId3v2Fields(tags).fields);
}

// Frames are kept apart from the tag so a test can compare them exactly, with no header or padding
// in the way; the whole tag is what goes back through the reader.
struct Built {
  Bytes frames;  // the new frames
  Bytes tag;     // as a whole tag
  std::vector<Finding> findings;
};

// The old tag's values, changed by `change`, built into a new tag.
template <typename Change>
Built Rebuild(const Bytes& old, Change change) {
  // An empty `old` holds no tags, so the values start at their defaults and each frame built comes
  // from `change` alone.
  Id3Values values = ValuesOf(old);
  change(values);
  Diagnostics diagnostics;
  diagnostics.Enable(true);
  Built b;
  b.frames = BuildId3v2Frames(TagsOf(old), values, diagnostics);
  // The second argument is the size of the whole tag: 10 bytes of header, the frames, and 16 bytes
  // left over as padding. Assembling gives no tag when the size is too small for header and
  // frames, so the dereference relies on this sum.
  b.tag = *AssembleId3v2Tag(b.frames, b.frames.size() + 10 + 16);
  b.findings = diagnostics.findings();
  return b;
}

// The needles are whole frames, header included, so a match also proves the frame's size and
// flags, not just its body.
bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Ids are listed in file order over all the tags found, so a second tag left in the output would
// show up as extra ids.
std::vector<std::string> FrameIds(const Bytes& tag) {
  std::vector<std::string> ids;
  for (const Id3v2Tag& t : TagsOf(tag)) {
    for (const audioinfo::Id3v2Frame& f : t.frames) ids.push_back(f.id);
  }
  return ids;
}

TEST(Id3v2Writer, FramesItDoesNotManageAreCarriedOverByteForByte) {
  const std::vector<Bytes> others = {
      Id3v23Frame("APIC", [] {
        Bytes b{0};
        Append(b, TextBytes("image/jpeg"));
        Append(b, Bytes{0, 3, 0});
        // The long run of 0xFF would grow if the writer put unsynchronisation's zero bytes in. The
        // body of 5014 bytes also needs its size as a plain number: 00 00 13 96, not the 7-bit
        // digits 00 00 27 16.
        Append(b, Bytes(5000, 0xFF));
        return b;
      }()),
      Id3v23Frame("TXXX", EncodedComment(1, "", u"REPLAYGAIN_TRACK_GAIN", u"-6.5 dB")),
      Id3v23Frame("USLT", EncodedComment(1, "eng", u"", u"Lyrics \u00e9")),
      Id3v23Frame("PRIV", TextBytes("owner\0data")),
      Id3v23Frame("UFID", TextBytes("http://musicbrainz.org")),
      Id3v23Frame("POPM", Bytes{'a', '@', 'b', 0, 196, 0, 0, 0, 7}),
      Id3v23Frame("TPOS", EncodedText(0, {u"1/2"})),
      Id3v23Frame("TPE2", EncodedText(1, {u"Album Artist"})),
      Id3v23Frame("CHAP", Bytes{'c', 'h', '1', 0, 0, 0, 0, 0, 0, 0, 3, 0xE8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
      Id3v23Frame("CTOC", Bytes{'t', 'o', 'c', 0, 3, 1, 'c', 'h', '1', 0}),
      Id3v23Frame("XYZW", Bytes{1, 2, 3}),
      Id3v23Frame("COMM", EncodedComment(0, "eng", u"iTunNORM", u" 000001")),
  };
  Bytes frames = Id3v2TextFrame("TIT2", "Old");
  for (const Bytes& f : others) Append(frames, f);
  Built b = Rebuild(Id3v2TagBytes(frames, 100), [](Id3Values& v) { v.title = u"New"; });
  // On failure the first four bytes, the frame's id, tell which one was lost or altered.
  for (const Bytes& f : others) EXPECT_TRUE(Contains(b.frames, f)) << std::string(f.begin(), f.begin() + 4);
  EXPECT_EQ(ValuesOf(b.tag).title, u"New");
  EXPECT_EQ(FrameIds(b.tag).front(), "TIT2") << "replaced where it stood";
}

TEST(Id3v2Writer, UntouchedFieldsKeepTheirFramesExactly) {
  // Each of these would come out differently if it were written again from its parsed value:
  // "03/100" would lose its leading zero, "(17)Rock" its number, and the comment could lose its
  // language "deu". Finding the same bytes shows the frame was copied, not rebuilt.
  const std::vector<Bytes> kept = {
      Id3v23Frame("TRCK", EncodedText(0, {u"03/100"})),
      Id3v23Frame("TCON", EncodedText(0, {u"(17)Rock"})),
      Id3v23Frame("TALB", EncodedText(1, {u"Album"})),
      Id3v23Frame("COMM", EncodedComment(0, "deu", u"", u"Kommentar")),
      Id3v23Frame("TYER", EncodedText(0, {u"2003"})),
      Id3v23Frame("WXXX", Bytes{0, 'h', 'o', 'm', 'e', 0, 'h', 't', 't', 'p'}),
  };
  Bytes frames = Id3v2TextFrame("TIT2", "Old");
  for (const Bytes& f : kept) Append(frames, f);
  Built b = Rebuild(Id3v2TagBytes(frames, 100), [](Id3Values& v) { v.title = u"New"; });
  for (const Bytes& f : kept) EXPECT_TRUE(Contains(b.frames, f)) << std::string(f.begin(), f.begin() + 4);
  // Nothing changed: the same frames in the same order.
  Built same = Rebuild(Id3v2TagBytes(frames, 100), [](Id3Values&) {});
  EXPECT_EQ(same.frames, frames);
}

TEST(Id3v2Writer, ChangedFieldsAreReplacedWhereTheyStood) {
  Bytes frames = Id3v23Frame("COMM", EncodedComment(0, "deu", u"", u"alt"));
  Append(frames, Id3v23Frame("TRCK", EncodedText(0, {u"03/12"})));
  Append(frames, Id3v23Frame("WXXX", Bytes{0, 0, 'o', 'l', 'd'}));
  Append(frames, Id3v2TextFrame("TPE2", "Band"));
  // A replaced frame takes over what the values don't carry. The comment keeps the language "deu",
  // and track 4 keeps the old total, so "03/12" becomes "4/12"; the leading zero belonged to the
  // old number and goes.
  Built b = Rebuild(Id3v2TagBytes(frames, 100), [](Id3Values& v) {
    v.comments = u"neu";
    v.track = 4;
    v.url = u"http://new";
  });
  Bytes expected = Id3v23Frame("COMM", EncodedComment(0, "deu", u"", u"neu"));
  Append(expected, Id3v23Frame("TRCK", EncodedText(0, {u"4/12"})));
  Append(expected, Id3v23Frame("WXXX", Bytes{0, 0, 'h', 't', 't', 'p', ':', '/', '/', 'n', 'e', 'w'}));
  Append(expected, Id3v2TextFrame("TPE2", "Band"));
  // Comparing all the bytes checks the order as well: the three new frames stand in their old
  // places, before the untouched TPE2.
  EXPECT_EQ(b.frames, expected);
}

// A comment or link with a description is a key of its own: the field's
// new frame goes beside it; an artist's page the link was read from stays one.
TEST(Id3v2Writer, DescribedCommentsAndLinksStayAndAnArtistsPageStaysOne) {
  Bytes frames = Id3v23Frame("COMM", EncodedComment(0, "deu", u"note", u"alt"));
  Append(frames, Id3v23Frame("WXXX", Bytes{0, 'h', 'o', 'm', 'e', 0, 'o', 'l', 'd'}));
  Built b = Rebuild(Id3v2TagBytes(frames, 100), [](Id3Values& v) {
    v.comments = u"neu";
    v.url = u"http://new";
  });
  Bytes expected = frames;
  // There is no undescribed comment to take a language from, so the new frame gets "eng" and an
  // empty description. New frames follow all the old ones.
  Append(expected, Id3v23Frame("COMM", EncodedComment(0, "eng", u"", u"neu")));
  Append(expected, Id3v23Frame("WXXX", Bytes{0, 0, 'h', 't', 't', 'p', ':', '/', '/', 'n', 'e', 'w'}));
  EXPECT_EQ(b.frames, expected);

  // WOAR holds the bare address, with no encoding byte or description in front, so its replacement
  // must not be given the WXXX shape.
  Bytes page = Id3v23Frame("WOAR", TextBytes("http://old"));
  Append(page, Id3v23Frame("WXXX", Bytes{0, 0, 'o', 'l', 'd'}));
  Built paged = Rebuild(Id3v2TagBytes(page, 100), [](Id3Values& v) { v.url = u"http://new"; });
  Bytes pageExpected = Id3v23Frame("WOAR", TextBytes("http://new"));
  Append(pageExpected, Id3v23Frame("WXXX", Bytes{0, 0, 'o', 'l', 'd'}));
  EXPECT_EQ(paged.frames, pageExpected) << "another link stays (the tag model drops it with its name)";
}

// New text is written as ISO-8859-1 (encoding 0) where that is unambiguous, else as UTF-16
// (encoding 1). The last two cases guard the characters on which the code page and ISO-8859-1
// disagree: as single bytes they could be read back as something else.
TEST(Id3v2Writer, EncodingOfNewText) {
  struct Case {
    std::u16string text;
    std::uint8_t encoding;
  } cases[] = {
      {u"Caf\u00e9", 0},
      {u"\u65e5\u672c\u8a9e \u03a9\u03bc\u03ad\u03b3\u03b1 \U0001F600", 1},
      {u"\u20ac", 1},        // the code page holds it, ISO-8859-1 does not
      {u"\u0080 control", 1},  // ISO-8859-1 holds it, the code page does not
  };
  for (const Case& c : cases) {
    Built b = Rebuild({}, [&](Id3Values& v) { v.title = c.text; });
    // The encoding is the first byte of the body, right behind the 10-byte frame header, so at
    // least 11 bytes must be there before index 10 is read.
    ASSERT_GE(b.frames.size(), 11u);
    EXPECT_EQ(b.frames[10], c.encoding) << Utf16ToUtf8(c.text);
    if (c.encoding == 1) {
      // UTF-16 text in ID3v2.3 starts with a byte order mark; FF FE says little-endian.
      EXPECT_EQ(Bytes(b.frames.begin() + 11, b.frames.begin() + 13), (Bytes{0xFF, 0xFE}));
    }
    EXPECT_EQ(ValuesOf(b.tag).title, c.text) << Utf16ToUtf8(c.text);
  }
}

TEST(Id3v2Writer, EmptyValuesWriteNoFrame) {
  // Zero stands for "no value" in year and track, so setting it in an empty tag adds nothing.
  Built none = Rebuild({}, [](Id3Values& v) {
    v.year = 0;
    v.track = 0;
    v.genre = 5;  // the number is not written, only the genre text
  });
  EXPECT_TRUE(none.frames.empty());
  Bytes frames = Id3v2TextFrame("TIT2", "Old");
  Append(frames, Id3v2TextFrame("TYER", "1999"));
  Append(frames, Id3v2TextFrame("TPE1", "Artist"));
  // Clearing a field that had a frame removes the frame; it does not leave an empty one behind.
  // TPE1, which was not touched, is all that remains.
  Built cleared = Rebuild(Id3v2TagBytes(frames, 10), [](Id3Values& v) {
    v.title.clear();
    v.year = 0;
  });
  EXPECT_EQ(cleared.frames, Id3v2TextFrame("TPE1", "Artist"));
  // Numbers below zero have no valid text form in these frames and count as absent, like zero.
  Built negative = Rebuild({}, [](Id3Values& v) {
    v.year = -3;
    v.track = -1;
  });
  EXPECT_TRUE(negative.frames.empty());
}

TEST(Id3v2Writer, RepeatsOfAChangedFieldGo) {
  Bytes frames = Id3v2TextFrame("TIT2", "One");
  Append(frames, Id3v2TextFrame("TIT2", "Two"));
  Append(frames, Id3v2TextFrame("TALB", "A"));
  Append(frames, Id3v2TextFrame("TALB", "B"));
  // The new title takes the place of the first TIT2 and the second goes, or a reader that takes
  // the last one would still show "Two". The album did not change, so both TALB frames stay,
  // repeats and all.
  Built b = Rebuild(Id3v2TagBytes(frames, 10), [](Id3Values& v) { v.title = u"New"; });
  EXPECT_EQ(FrameIds(b.tag), (std::vector<std::string>{"TIT2", "TALB", "TALB"}));
  EXPECT_EQ(ValuesOf(b.tag).title, u"New");
}

TEST(Id3v2Writer, VersionFourFramesBecomeVersionThree) {
  // ID3v2.3 knows only encodings 0 and 1. Text in UTF-8 (3) or UTF-16 without a mark (2) has to be
  // converted, while encoding 0 can stay.
  Bytes frames = Id3v24Frame("TIT2", EncodedText(3, {u"Caf\u00e9 \u65e5\u672c"}));
  Append(frames, Id3v24Frame("TPE1", EncodedText(0, {u"One", u"Two"})));
  Append(frames, Id3v24Frame("TDRC", EncodedText(0, {u"2003-05-06T12:34"})));
  Append(frames, Id3v24Frame("TYER", EncodedText(0, {u"1999"})));
  Append(frames, Id3v24Frame("TIPL", EncodedText(3, {u"producer", u"Someone"})));
  Append(frames, Id3v24Frame("TSOP", EncodedText(2, {u"Sort"})));
  Append(frames, Id3v24Frame("COMM", EncodedComment(3, "eng", u"", u"\u00fcber")));
  Append(frames, Id3v24Frame("APIC", [] { Bytes b{3}; Append(b, TextBytes("image/png")); Append(b, Bytes{0, 3, 'd', 0}); Append(b, Bytes(10, 0x89)); return b; }()));
  // Discarded on a tag change, with a data length before the text.
  Append(frames, Id3v24Frame("TLEN", [] { Bytes b{0, 0, 0, 5}; Append(b, EncodedText(0, {u"1000"})); return b; }(), 0x4001));
  Append(frames, Id3v24Frame("RVA2", Bytes{'t', 0, 1, 0, 0}));
  Bytes old = Id3v2TagBytes(frames, 10, 4);
  Built b = Rebuild(old, [](Id3Values&) {});
  Id3Values before = ValuesOf(old);
  const Id3Values after = ValuesOf(b.tag);
  // ID3v2.3 joins ID3v2.4's list by "/": one value, the field all of it.
  EXPECT_EQ(before.artist, u"One");
  before.artist = u"One/Two";
  // With the artist adjusted, the whole set must match, so a field that the conversion loses or
  // alters fails here even without a check of its own.
  EXPECT_EQ(after, before);
  EXPECT_EQ(after.title, u"Caf\u00e9 \u65e5\u672c");
  EXPECT_EQ(after.artist, u"One/Two");
  EXPECT_EQ(after.year, 2003);
  EXPECT_EQ(after.comments, u"\u00fcber");
  EXPECT_TRUE(Contains(b.frames, Id3v23Frame("TIT2", EncodedText(1, {u"Caf\u00e9 \u65e5\u672c"}))));
  EXPECT_TRUE(Contains(b.frames, Id3v23Frame("TPE1", EncodedText(0, {u"One/Two"}))));
  EXPECT_TRUE(Contains(b.frames, Id3v23Frame("TYER", EncodedText(0, {u"2003"}))));
  // One recording time is split over three frames. TDAT is day then month, so 2003-05-06 gives
  // "0605", and TIME is hours and minutes without the colon.
  EXPECT_TRUE(Contains(b.frames, Id3v23Frame("TDAT", EncodedText(0, {u"0605"}))));
  EXPECT_TRUE(Contains(b.frames, Id3v23Frame("TIME", EncodedText(0, {u"1234"}))));
  // TIPL's ID3v2.3 counterpart is IPLS, where each string is terminated. The two zero bytes added
  // here end the last one, as a UTF-16 terminator is two bytes wide.
  EXPECT_TRUE(Contains(b.frames, Id3v23Frame("IPLS", [] { Bytes t = EncodedText(1, {u"producer", u"Someone"}); t.insert(t.end(), {0, 0}); return t; }())));
  EXPECT_TRUE(Contains(b.frames, Id3v23Frame("TSOP", EncodedText(1, {u"Sort"}))));
  EXPECT_TRUE(Contains(b.frames, Id3v23Frame("COMM", EncodedComment(1, "eng", u"", u"\u00fcber"))));
  // RVA2 has no ID3v2.3 form, so it keeps its id and body and only its header changes.
  EXPECT_TRUE(Contains(b.frames, Id3v23Frame("RVA2", Bytes{'t', 0, 1, 0, 0})));
  // ID3v2.4's status flags in ID3v2.3's places; the data length dropped.
  Bytes tlen = Id3v23Frame("TLEN", EncodedText(0, {u"1000"}));
  // Byte 8 is the first flag byte, after four bytes of id and four of size. "Discard on tag
  // change" is 0x40 there in ID3v2.4 but 0x80 in ID3v2.3.
  tlen[8] = 0x80;
  EXPECT_TRUE(Contains(b.frames, tlen));
  std::vector<std::string> ids = FrameIds(b.tag);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "TYER"), 1) << "the recording time is the year";
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "TDRC"), 0);
  std::vector<Id3v2Tag> tags = TagsOf(b.tag);
  ASSERT_EQ(tags.size(), 1u);
  auto apicAt = std::find_if(tags[0].frames.begin(), tags[0].frames.end(), [](const audioinfo::Id3v2Frame& f) { return f.id == "APIC"; });
  ASSERT_NE(apicAt, tags[0].frames.end());
  const audioinfo::Id3v2Frame& apic = *apicAt;
  // Only the description follows the encoding byte, which goes from 3 to 1. The MIME type is
  // one-byte text in either version and must stay unconverted.
  EXPECT_EQ(apic.body[0], 1);
  EXPECT_EQ(std::string(apic.body.begin() + 1, apic.body.begin() + 10), "image/png");
}

TEST(Id3v2Writer, FramesInVersionFourChaptersBecomeVersionThree) {
  // A podcast's chapters: CHAP and CTOC hold frames of their own, whose
  // sizes are 7-bit digits in ID3v2.4. Kept so in an ID3v2.3 tag, a title
  // of 128 bytes or more, or a chapter picture, is lost to every reader.
  const std::u16string title = u"Chapter \u00e9 " + std::u16string(200, u'x');
  Bytes picture = {0};
  Append(picture, TextBytes("image/png"));
  Append(picture, Bytes{0, 3, 0});
  Append(picture, Bytes(300, 0x89));
  Bytes chapterFields = TextBytes("c0");
  // After the id's terminator come the start time 0, the end time 0x0BB8 (3000 ms), and two byte
  // offsets of all ones, meaning the times apply instead. The embedded frames start only behind
  // these fixed fields.
  Append(chapterFields, Bytes{0, 0, 0, 0, 0, 0, 0, 0x0B, 0xB8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  Bytes tocFields = TextBytes("toc");
  Append(tocFields, Bytes{0, 3, 1, 'c', '0', 0});
  // The embedded sizes are tried as 7-bit digits and as plain numbers, since tags of both kinds
  // exist. Both must give the same ID3v2.3 bytes.
  for (bool plainSizes : {false, true}) {
    Bytes chapter = chapterFields;
    Append(chapter, Id3v24Frame("TIT2", EncodedText(3, {title}), 0, plainSizes));
    Append(chapter, Id3v24Frame("APIC", picture, 0, plainSizes));
    Bytes toc = tocFields;
    Append(toc, Id3v24Frame("TIT2", EncodedText(0, {std::u16string(150, u't')}), 0, plainSizes));
    Bytes frames = Id3v24Frame("CHAP", chapter);
    Append(frames, Id3v24Frame("CTOC", toc));
    // Setting the tag's own title must leave the TIT2 frames inside the chapters alone; the frames
    // expected below still hold the old chapter titles.
    Built b = Rebuild(Id3v2TagBytes(frames, 10, 4), [](Id3Values& v) { v.title = u"Episode"; });
    // The outer frame's size has to follow its contents: the title grows when it turns from UTF-8
    // into UTF-16, so CHAP cannot keep its old size.
    Bytes chapter23 = chapterFields;
    Append(chapter23, Id3v23Frame("TIT2", EncodedText(1, {title})));
    Append(chapter23, Id3v23Frame("APIC", picture));
    Bytes toc23 = tocFields;
    Append(toc23, Id3v23Frame("TIT2", EncodedText(0, {std::u16string(150, u't')})));
    EXPECT_TRUE(Contains(b.frames, Id3v23Frame("CHAP", chapter23))) << plainSizes;
    EXPECT_TRUE(Contains(b.frames, Id3v23Frame("CTOC", toc23))) << plainSizes;
  }
  // Fields that run past the frame: kept as they are.
  Bytes broken = TextBytes("c0");
  Built b = Rebuild(Id3v2TagBytes(Id3v24Frame("CHAP", broken), 10, 4), [](Id3Values&) {});
  EXPECT_TRUE(Contains(b.frames, Id3v23Frame("CHAP", broken)));
}

TEST(Id3v2Writer, VersionTwoFramesBecomeVersionThree) {
  Bytes frames = Id3v22Frame("TT2", EncodedText(0, {u"Title"}));
  Append(frames, Id3v22Frame("TP2", EncodedText(1, {u"Band"})));
  Append(frames, Id3v22Frame("PIC", [] { Bytes b{0}; Append(b, TextBytes("JPG")); Append(b, Bytes{3, 'c', 0}); Append(b, Bytes(20, 0xD8)); return b; }()));
  Append(frames, Id3v22Frame("CRM", Bytes{'o', 0, 'x', 0, 1, 2}));
  Append(frames, Id3v22Frame("COM", EncodedComment(0, "eng", u"", u"Comment")));
  Bytes old = Id3v2TagBytes(frames, 10, 2);
  Built b = Rebuild(old, [](Id3Values& v) { v.album = u"Album"; });
  // The three-letter ids become their four-letter counterparts in the old order. CRM has no
  // counterpart and is dropped, and the album, which had no frame before, goes to the end.
  EXPECT_EQ(FrameIds(b.tag), (std::vector<std::string>{"TIT2", "TPE2", "APIC", "COMM", "TALB"}));
  Bytes apic{0};
  // ID3v2.2 names the image format by three letters with no terminator. ID3v2.3 wants a MIME type
  // with one, so "JPG" turns into "image/jpeg" and a zero byte.
  Append(apic, TextBytes("image/jpeg"));
  Append(apic, Bytes{0, 3, 'c', 0});
  Append(apic, Bytes(20, 0xD8));
  EXPECT_TRUE(Contains(b.frames, Id3v23Frame("APIC", apic)));
  EXPECT_TRUE(Contains(b.frames, Id3v23Frame("TPE2", EncodedText(1, {u"Band"}))));
  ASSERT_FALSE(b.findings.empty());
  // Dropping a frame loses data, so it has to be reported as a finding.
  EXPECT_EQ(b.findings.front().code, "id3v2-frame-dropped");
  Id3Values v = ValuesOf(b.tag);
  EXPECT_EQ(v.title, u"Title");
  EXPECT_EQ(v.comments, u"Comment");
  EXPECT_EQ(v.album, u"Album");
}

TEST(Id3v2Writer, StackedTagsBecomeOne) {
  Bytes first = Id3v2TagBytes(Id3v2TextFrame("TIT2", "Front"), 10);
  Bytes behind = Id3v24Frame("TIT2", EncodedText(3, {u"Behind"}));
  Bytes picture = Id3v24Frame("APIC", Bytes{0, 'i', 0, 3, 0, 1, 2, 3});
  Append(behind, picture);
  Bytes file = first;
  Append(file, Id3v2TagBytes(behind, 10, 4));
  Built b = Rebuild(file, [](Id3Values&) {});
  // The first tag wins where both hold a title, and "Behind" is left out. The picture exists only
  // in the second tag, so it moves over.
  EXPECT_EQ(FrameIds(b.tag), (std::vector<std::string>{"TIT2", "APIC"}));
  EXPECT_EQ(ValuesOf(b.tag).title, u"Front");
}

TEST(Id3v2Writer, FieldsOfTagsStackedBehindTheFirstAreKept) {
  // ffprobe reads the album of the second tag; a save keeps it, or changes
  // or clears it as asked, and writes no second album beside it.
  Bytes file = Id3v2TagBytes(Id3v2TextFrame("TIT2", "Front"), 10);
  Bytes behind = Id3v24Frame("TIT2", EncodedText(3, {u"Behind"}));
  Append(behind, Id3v24Frame("TALB", EncodedText(3, {u"Alb\u00e9"})));
  Append(behind, Id3v24Frame("TDRC", EncodedText(3, {u"1999"})));
  Append(file, Id3v2TagBytes(behind, 10, 4));
  ASSERT_EQ(ValuesOf(file).album, u"Alb\u00e9");
  ASSERT_EQ(ValuesOf(file).year, 1999);

  // A new title replaces the one in front and must not bring back "Behind". Album and year come
  // from the second tag in ID3v2.3 form, TDRC as TYER.
  Built kept = Rebuild(file, [](Id3Values& v) { v.title = u"New"; });
  EXPECT_EQ(FrameIds(kept.tag), (std::vector<std::string>{"TIT2", "TALB", "TYER"}));
  EXPECT_TRUE(Contains(kept.frames, Id3v23Frame("TALB", EncodedText(1, {u"Alb\u00e9"}))));
  EXPECT_EQ(ValuesOf(kept.tag).year, 1999);

  Built changed = Rebuild(file, [](Id3Values& v) { v.album = u"Other"; });
  EXPECT_EQ(FrameIds(changed.tag), (std::vector<std::string>{"TIT2", "TALB", "TYER"}));
  EXPECT_EQ(ValuesOf(changed.tag).album, u"Other");

  // Clearing must reach the second tag's frames too, or the old album and year would reappear once
  // the tags are merged.
  Built cleared = Rebuild(file, [](Id3Values& v) { v.album.clear(), v.year = 0; });
  EXPECT_EQ(FrameIds(cleared.tag), (std::vector<std::string>{"TIT2"}));
}

TEST(Id3v2Writer, TagBytesAndPadding) {
  Bytes frames = Id3v2TextFrame("TIT2", "x");
  std::optional<Bytes> tag = AssembleId3v2Tag(frames, 1115);
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->size(), 1115u);
  // The size field leaves out the 10-byte header and uses 7-bit digits: 1115 - 10 = 1105 = 8 * 128
  // + 81, hence 08 51.
  EXPECT_EQ(Bytes(tag->begin(), tag->begin() + 10), (Bytes{'I', 'D', '3', 3, 0, 0, 0x00, 0x00, 0x08, 0x51}));
  // One byte short of header plus frames: there must be no tag at all, not one with its last frame
  // cut.
  EXPECT_FALSE(AssembleId3v2Tag(frames, frames.size() + 9));
  EXPECT_FALSE(AssembleId3v2Tag(frames, kLargestId3v2Tag + 1));
  // A tenth of 100 would be only 10 bytes, so the lower bound of 1024 applies; for 100000 the
  // tenth, 10000, is used.
  EXPECT_EQ(Id3v2PaddingFor(100), 1024u);
  EXPECT_EQ(Id3v2PaddingFor(100000), 10000u);
}

}  // namespace
}  // namespace audioinfo::test
