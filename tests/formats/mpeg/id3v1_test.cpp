// The ID3v1 block, the genre table and the tag-selection rule.
#include <gtest/gtest.h>

#include <cstring>

#include "model/genre_table.h"
#include "formats/tags/id3v1.h"
#include "mpeg_fixture.h"
#include "support/id3_builder.h"
#include "support/mpeg_builder.h"

namespace audioinfo::test {
namespace {

// These tests check ID3v1 handling on two levels. The first group hands 128-byte blocks straight
// to ParseId3v1 and BuildId3v1 and looks at single fields and byte offsets; the genre tests
// compare the table as seen by GenreToString and by the command-line tool. The fixture at the end
// writes MPEG frames with a block behind them to a file and reads it through AudioInformation2,
// which shows what becomes of the parsed values on the way to the properties.
Id3v1Block ToBlock(const Bytes& bytes) {
  Id3v1Block block{};
  // copy_n does not check the source, so the bytes passed in must be at least as long as the
  // block.
  std::copy_n(bytes.begin(), block.size(), block.begin());
  return block;
}

std::string Field(const std::array<char, 31>& f) { return std::string(TagFieldText(f)); }

TEST(Id3v1, ParsesFieldsOfVersionOneAndOneOne) {
  Id3v1Tag tag;
  // Trailing spaces are dropped and leading ones kept. A track number leaves 28 bytes for the
  // comment, which the 28 letters fill exactly.
  ASSERT_TRUE(ParseId3v1(ToBlock(Id3v1Bytes({"Song   ", "  Artist", "Album", "2003", std::string(28, 'c'), 5, 17})), tag));
  EXPECT_EQ(Field(tag.title), "Song");
  EXPECT_EQ(Field(tag.artist), "  Artist");
  EXPECT_EQ(Field(tag.album), "Album");
  EXPECT_EQ(tag.year, 2003);
  EXPECT_EQ(tag.track, 5);
  EXPECT_EQ(Field(tag.comment), std::string(28, 'c'));
  EXPECT_EQ(tag.genre, 17);

  // The same record is parsed into again, so the track has to go from 5 back to 0.
  Bytes v10 = Id3v1Bytes({"", "", "", "", std::string(30, 'd'), 0, 255});
  ASSERT_TRUE(ParseId3v1(ToBlock(v10), tag));
  EXPECT_EQ(Field(tag.comment), std::string(30, 'd'));
  EXPECT_EQ(tag.track, 0);

  // Byte 125 not zero: all 30 bytes are comment, no track.
  Bytes notV11 = Id3v1Bytes({"", "", "", "", std::string(29, 'e'), 0, 255});
  // The 29 letters fill bytes 97 to 125, so the 9 put here is the thirtieth comment character and
  // not a track: 29 + 1 = 30.
  notV11[126] = 9;
  ASSERT_TRUE(ParseId3v1(ToBlock(notV11), tag));
  EXPECT_EQ(tag.track, 0);
  EXPECT_EQ(Field(tag.comment).size(), 30u);
}

TEST(Id3v1, YearTexts) {
  struct Case {
    const char* bytes;
    // Leading spaces are skipped and reading stops at the first character that can't belong to the
    // number, so "-12a" gives -12 and "abcd" gives 0.
    int year;
  } cases[] = {{"2003", 2003}, {" 99\0", 99}, {"99  ", 99}, {"    ", 0}, {"abcd", 0}, {"-12a", -12}, {"12345", 1234}};
  for (const Case& c : cases) {
    Bytes block = Id3v1Bytes({});
    // Writes the year field directly. Four bytes are copied whatever the text, so "12345" arrives
    // as "1234", and a new case needs at least four bytes.
    std::memcpy(&block[93], c.bytes, 4);
    Id3v1Tag tag;
    ASSERT_TRUE(ParseId3v1(ToBlock(block), tag));
    EXPECT_EQ(tag.year, c.year) << c.bytes;
  }
}

TEST(Id3v1, NoTagLeavesTheRecord) {
  Id3v1Tag tag;
  // A marker value: a failed parse must leave it as it is.
  tag.year = 77;
  Bytes block = Id3v1Bytes({"x", "", "", "", ""});
  block[0] = 'T', block[1] = 'A', block[2] = 'X';
  EXPECT_FALSE(ParseId3v1(ToBlock(block), tag));
  EXPECT_EQ(tag.year, 77);
}

TEST(Id3v1, BuildsVersionOneOneBlocks) {
  Id3v1Tag tag;
  std::memcpy(tag.title.data(), std::string(30, 't').data(), 30);
  // Copied without a terminator; the zero expected after the name below comes from the record
  // itself.
  std::memcpy(tag.artist.data(), "Artist", 6);
  std::memcpy(tag.comment.data(), std::string(30, 'c').data(), 30);
  tag.year = 0;
  tag.track = 300;
  tag.genre = 0;
  Id3v1Block b = BuildId3v1(tag);
  EXPECT_EQ(std::memcmp(b.data(), "TAG", 3), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[3]), 30), std::string(30, 't'));
  // The length is given so that the comparison includes the zero byte, where a plain literal would
  // end.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[33]), 7), std::string("Artist\0", 7));
  // Year 0 is written as the digit 0, not as an empty field.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[93]), 4), std::string("0\0\0\0", 4));
  // Only 28 of the 30 letters survive, because bytes 125 and 126 are taken by the zero marker and
  // the track.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[97]), 28), std::string(28, 'c'));
  EXPECT_EQ(b[125], 0);
  EXPECT_EQ(b[126], 44);  // 300 in 8 bits
  EXPECT_EQ(b[127], 0);
  tag.year = 12345;
  b = BuildId3v1(tag);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[93]), 4), "1234");
  tag.year = -7;
  b = BuildId3v1(tag);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[93]), 4), std::string("-7\0\0", 4));
}

TEST(GenreTable, NamesAndOutOfRange) {
  AudioInformation2 o;
  struct Case {
    // 147 is the last entry and 148 the first number past it. Numbers outside the table still
    // return S_OK and get the name "Other", the same as the real entry 12.
    std::int16_t genre;
    const char* name;
  } cases[] = {{17, "Rock"},  {-1, "Other"}, {148, "Other"}, {255, "Other"}, {147, "SynthPop"},
               {99, "Acoustic "}, {0, "Blues"}, {12, "Other"}, {79, "Hard Rock"}, {80, "Folk"}};
  for (const Case& c : cases) {
    AutomationString name;
    EXPECT_EQ(o.GenreToString(c.genre, name), S_OK);
    EXPECT_EQ(Narrow(name), c.name) << c.genre;
  }
  EXPECT_EQ(kGenreCount, 148);
}

TEST(GenreTable, ToolListsTheTable) {
  std::string tool = std::string(AUDIOINFO_BINARY_DIR) + "/audioinfo";
  if (!Exists(tool)) GTEST_SKIP() << "the audioinfo tool is not built";
  // Starts at a failing value, so that only a reported exit status of 0 passes.
  int status = -1;
  std::string out = RunCommand(tool + " genres", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("0\tBlues\n"), std::string::npos);
  EXPECT_NE(out.find("99\tAcoustic \n"), std::string::npos);
  EXPECT_NE(out.find("147\tSynthPop\n"), std::string::npos);
  // One line for each genre, 0 to 147, and no other output.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 148);
}

// Reads a stream with an ID3v1 block at its end through the object.
class Id3v1Reading : public ::testing::Test {
 protected:
  // The tail goes last because ID3v1 is found in the final 128 bytes. The file name is fixed, so
  // finish reading one file before making the next.
  std::string Make(const Bytes& tail, const Bytes& head = {}) {
    Bytes bytes = head;
    Append(bytes, Frames(FrameKind{}, 100));
    Append(bytes, tail);
    std::string path = dir_.File("tagged.mp3");
    WriteBytes(path, bytes);
    return path;
  }
  TempDir dir_;
};

TEST_F(Id3v1Reading, TagFieldsReachTheProperties) {
  AudioInformation2 o;
  // Set beforehand, so that the empty text below shows the read cleared it.
  o.put_infoGenreS(u"kept");
  ReadInto(o, Make(Id3v1Bytes({"Title", "Artist", "Album", "1999", "Comment", 5, 17})));
  EXPECT_EQ(Narrow(o.infoTitle()), "Title");
  EXPECT_EQ(Narrow(o.infoArtist()), "Artist");
  EXPECT_EQ(Narrow(o.infoAlbum()), "Album");
  EXPECT_EQ(Narrow(o.infoComments()), "Comment");
  EXPECT_EQ(o.infoYear(), 1999);
  EXPECT_EQ(o.infoTrack(), 5);
  EXPECT_EQ(o.infoGenre(), 17);
  // ID3v1 has no genre text: the selection sets it empty.
  EXPECT_EQ(Narrow(o.infoGenreS()), "");
  EXPECT_EQ(Narrow(o.infoComposer()), "");
}

TEST_F(Id3v1Reading, TrackAndGenreBytes) {
  struct Case {
    int track, genre;
    // Track 127 is kept while 200 becomes 0. Genres past the table, 148 and 255, become 12, but
    // genre 0 is a valid entry and stays.
    std::int16_t infoTrack, infoGenre;
  } cases[] = {{200, 255, 0, 12}, {127, 147, 127, 147}, {1, 148, 1, 12}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    AudioInformation2 o;
    Bytes block = Id3v1Bytes({"t", "", "", "", "", c.track, c.genre});
    ReadInto(o, Make(block));
    EXPECT_EQ(o.infoTrack(), c.infoTrack) << c.track;
    EXPECT_EQ(o.infoGenre(), c.infoGenre) << c.genre;
  }
}

TEST_F(Id3v1Reading, TagVersionSelectsExactlyOneKind) {
  Bytes v2 = Id3v2TagBytes(Id3v2TextFrame("TIT2", "Title two"), 100);
  std::string path = Make(Id3v1Bytes({"Title one", "", "", "", "", 0, 17}), v2);
  AudioInformation2 o;
  ReadInto(o, path, {false, 1});
  EXPECT_EQ(Narrow(o.infoTitle()), "Title one");
  // The same object reads the file again, so the second title must replace the first.
  ReadInto(o, path, {false, 2});
  EXPECT_EQ(Narrow(o.infoTitle()), "Title two");

  // Only ID3v1 present and version 2 asked for: nothing, genre 12, no genre text.
  std::string v1only = Make(Id3v1Bytes({"Title one", "Artist", "", "2000", "", 3, 17}));
  AudioInformation2 p;
  p.put_infoGenreS(u"earlier");
  ReadInto(p, v1only, {false, 2});
  EXPECT_EQ(Narrow(p.infoTitle()), "");
  EXPECT_EQ(Narrow(p.infoArtist()), "");
  EXPECT_EQ(p.infoGenre(), 12);
  EXPECT_EQ(p.infoYear(), 0);
  EXPECT_EQ(p.infoTrack(), 0);
  EXPECT_EQ(Narrow(p.infoGenreS()), "");
}

TEST_F(Id3v1Reading, EightBitTextIsReadInTheCodePage) {
  AudioInformation2 o;
  // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this tells
  // the two apart.
  ReadInto(o, Make(Id3v1Bytes({"Caf\xE9 \x80", "", "", "", "", 0, 12})));
  EXPECT_EQ(Narrow(o.infoTitle()), "Café €");
}

}  // namespace
}  // namespace audioinfo::test
