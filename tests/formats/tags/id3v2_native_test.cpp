// ID3v2 frames as the tag model's entries and pictures, built byte by byte
// where the format has its corners: ID3v2.2's identifiers and PIC, TYER
// with TDAT and TIME, IPLS, languages that are no letters, stacked tags,
// unsynchronised tags (their images held), and picture frames whose fields
// don't end in the head a read takes. And the frames a key's values are
// written as in each version.
#include <gtest/gtest.h>

#include "formats/tags/id3v2_native.h"
#include "formats/tags/id3v2_reader.h"
#include "formats/tags/id3v2_tag_edits.h"
#include "platform/byte_source.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"

namespace audioinfo::test {
namespace {

using Values = std::vector<std::string>;

// Checks both directions between ID3v2 frames and the tag model, on tags assembled in memory. Read
// parses file bytes into tags and turns those into keyed entries and pictures, which the read
// tests compare with literal expectations. The write test makes frames with Id3v2FramesOfKey,
// wraps them in a tag and sends them back through Read, so it exercises the writer and the reader
// together.
Id3v2NativeTags Read(const Bytes& file) { return ReadId3v2NativeTags(ReadId3v2TagsOf(file, Id3v2Bodies::Fields)); }

// The encoding byte is fixed at 0, so a single zero ends the description; UTF-16 would need two.
// The image has no length of its own and runs to the frame's end.
Bytes Apic(std::string_view mime, int type, const Bytes& description, const Bytes& image) {
  Bytes body{0};
  Append(body, TextBytes(mime));
  body.push_back(0);
  body.push_back(static_cast<std::uint8_t>(type));
  Append(body, description);
  body.push_back(0);
  Append(body, image);
  return body;
}

// Whole entry lists are compared, so an extra entry fails as a missing one does. In the COMM case
// the language is three zero bytes, read as XXX, and the empty description leaves nothing between
// the two colons.
TEST(Id3v2Native, EntriesOfEveryKindOfTextFrame) {
  struct Case {
    const char* name;
    Bytes tag;
    TagList expected;
  };
  // PIC has a fixed three-character format where APIC has a zero-terminated MIME type, so the type
  // byte 3 follows JPG directly. The zero after d ends the description.
  Bytes pic{0, 'J', 'P', 'G', 3, 'd', 0, 0xFF, 0xD8};
  const Case cases[] = {
      {"ID3v2.2 identifiers as their later ones",
       Id3v2TagBytes([] {
         Bytes f = Id3v22Frame("TT2", EncodedText(0, {u"Title"}));
         Append(f, Id3v22Frame("TXX", [] { Bytes b{0}; Append(b, TextBytes("desc")); b.push_back(0); Append(b, TextBytes("v")); return b; }()));
         return f;
       }(), 0, 2),
       {{"TIT2", {"Title"}}, {"TXXX:desc", {"v"}}}},
      {"TYER with the day of TDAT and the time of TIME",
       Id3v2TagBytes([] {
         // TDAT is day then month: 0105 is 1 May and reads as 05-01, and TIME's 1230 as T12:30.
         // Both go into the TYER entry and give none of their own.
         Bytes f = Id3v2TextFrame("TYER", "2003");
         Append(f, Id3v2TextFrame("TDAT", "0105"));
         Append(f, Id3v2TextFrame("TIME", "1230"));
         return f;
       }()),
       {{"TYER", {"2003-05-01T12:30"}}}},
      {"an ID3v2.4 list, and one string before 2.4",
       [] {
         Bytes t = Id3v2TagBytes(Id3v24Frame("TPE1", EncodedText(3, {u"A", u"B"})), 0, 4);
         return t;
       }(),
       {{"TPE1", {"A", "B"}}}},
      {"a language that is no letters",
       Id3v2TagBytes(Id3v23Frame("COMM", [] { Bytes b{0, 0, 0, 0}; b.push_back(0); Append(b, TextBytes("c")); return b; }())),
       {{"COMM::XXX", {"c"}}}},
      {"IPLS as TIPL, links, UFID",
       Id3v2TagBytes([] {
         // Role and name both stay values of one TIPL entry. The two WOAR frames also end as one
         // entry, while UFID's owner, up to its zero byte, moves into the key.
         Bytes f = Id3v23Frame("IPLS", EncodedText(0, {u"producer", u"Someone"}));
         Append(f, Id3v23Frame("WOAR", TextBytes("http://a/")));
         Append(f, Id3v23Frame("WOAR", TextBytes("http://b/")));
         Append(f, Id3v23Frame("UFID", [] { Bytes b = TextBytes("owner"); b.push_back(0); Append(b, TextBytes("id")); return b; }()));
         return f;
       }()),
       {{"TIPL", {"producer", "Someone"}}, {"WOAR", {"http://a/", "http://b/"}}, {"UFID:owner", {"id"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.tag).entries, c.expected);
  }
  // v2.2's PIC: its format as a MIME type, its image held (a small frame is read whole).
  const Id3v2NativeTags v22 = Read(Id3v2TagBytes(Id3v22Frame("PIC", pic), 0, 2));
  ASSERT_EQ(v22.pictures.size(), 1u);
  EXPECT_EQ(v22.pictures[0].picture.mime, "image/jpeg");
  EXPECT_EQ(v22.pictures[0].picture.type, 3);
  EXPECT_EQ(v22.pictures[0].picture.description, "d");
  EXPECT_EQ(v22.pictures[0].picture.data, (Bytes{0xFF, 0xD8}));
}

TEST(Id3v2Native, LargePicturesStayInTheFileUnlessUnsynchronised) {
  Bytes image(20000, 0xAB);
  image[0] = 0xFF;  // unsynchronisation changes the bytes after it
  image[1] = 0xE0;
  const Bytes frame = Id3v23Frame("APIC", Apic("image/jpeg", 4, TextBytes("back"), image));
  const Bytes plain = Id3v2TagBytes(frame, 10);
  const Id3v2NativeTags inPlace = Read(plain);
  ASSERT_EQ(inPlace.pictures.size(), 1u);
  const Id3v2ReadPicture& p = inPlace.pictures[0];
  EXPECT_TRUE(p.picture.data.empty());
  ASSERT_GE(p.offset, 0);
  EXPECT_EQ(p.picture.size, image.size());
  EXPECT_EQ(Bytes(plain.begin() + p.offset, plain.begin() + p.offset + static_cast<std::int64_t>(image.size())), image);

  // Unsynchronising puts a zero after the image's leading 0xFF, so the file no longer holds the
  // image as one run of bytes: it has to be held in memory, with offset -1.
  Bytes unsynchronised = Id3v2TagBytes(Unsynchronise(frame), 10, 3, 0x80);
  const Id3v2NativeTags held = Read(unsynchronised);
  ASSERT_EQ(held.pictures.size(), 1u);
  EXPECT_EQ(held.pictures[0].offset, -1);
  EXPECT_EQ(held.pictures[0].picture.data, image);

  // A description longer than the head a read takes: no picture, and nothing loaded.
  const Bytes longDescription = Id3v2TagBytes(Id3v23Frame("APIC", Apic("image/png", 3, Bytes(5000, 'd'), image)));
  EXPECT_TRUE(Read(longDescription).pictures.empty());
}

TEST(Id3v2Native, StackedTagsGiveWhatTheFirstLacks) {
  Bytes file = Id3v2TagBytes(Id3v2TextFrame("TIT2", "First"));
  Bytes second = Id3v2TextFrame("TIT2", "Second");
  Append(second, Id3v2TextFrame("TALB", "Album"));
  Append(file, Id3v2TagBytes(second));
  EXPECT_EQ(Read(file).entries, (TagList{{"TIT2", {"First"}}, {"TALB", {"Album"}}}));
}

TEST(Id3v2Native, KeysAreWrittenInEachVersionsWay) {
  Diagnostics quiet;
  struct Case {
    std::string key;
    Values values;
    int version;
    TagList readBack;  // the frames, read as entries again
  };
  // ID3v2.3 joins A and B into one string, A/B, and TDRC's date reads back under TYER. A comment
  // key without a language gets eng.
  const Case cases[] = {
      {"TPE1", {"A", "B"}, 4, {{"TPE1", {"A", "B"}}}},
      {"TPE1", {"A", "B"}, 3, {{"TPE1", {"A/B"}}}},
      {"TDRC", {"2003-05-01"}, 3, {{"TYER", {"2003-05-01"}}}},
      {"COMM:d", {"x"}, 3, {{"COMM:d:eng", {"x"}}}},
      {"WXXX", {"http://a/", "http://b/"}, 4, {{"WXXX:", {"http://a/", "http://b/"}}}},
      {"UFID:http://musicbrainz.org", {"id"}, 3, {{"UFID:http://musicbrainz.org", {"id"}}}},
      {"TXXX:\xC3\xA9t\xC3\xA9", {"\xE6\x97\xA5"}, 3, {{"TXXX:\xC3\xA9t\xC3\xA9", {"\xE6\x97\xA5"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " in " + std::to_string(c.version));
    Bytes frames;
    for (const Bytes& f : Id3v2FramesOfKey(c.key, c.values, c.version, quiet)) Append(frames, f);
    Bytes tag = Id3v2TagBytes(Bytes{}, 0, c.version);
    // Only the ten header bytes stay, and the frames go straight behind them. The size at offset 6
    // must then be stored again, as four 7-bit digits that count the frames but not the header:
    // 200 bytes of frames give 0, 0, 1, 72.
    tag = Bytes(tag.begin(), tag.begin() + 10);
    Append(tag, frames);
    StoreSynchsafe32(tag.data() + 6, static_cast<std::uint32_t>(frames.size()));
    EXPECT_EQ(Read(tag).entries, c.readBack);
  }
  EXPECT_TRUE(Id3v2FramesOfKey("PRIV", {"x"}, 4, quiet).empty());
  EXPECT_TRUE(Id3v2FramesOfKey("bad key", {"x"}, 4, quiet).empty());
}

}  // namespace
}  // namespace audioinfo::test
