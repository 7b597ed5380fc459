// Writing the ID3v1 tag of Musepack files: appended once, replaced in place
// afterwards, the field rules, refused files, and failed writes.
#include <gtest/gtest.h>

#include <cstring>

#include "audioinfo/audio_information.h"
#include "formats/mpc/mpc_file.h"
#include "formats/mpc/mpc_tag.h"
#include "platform/file.h"
#include "support/ape_builder.h"
#include "support/byte_builder.h"
#include "support/mpc_builder.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

Bytes Stream(std::uint32_t frames = 300, std::size_t size = 6000) {
  Sv7Header h;
  h.frames = frames;
  return Sv7Stream(h, size);
}

Bytes Head(const Bytes& bytes, std::size_t n) { return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)); }
Bytes Tail128(const Bytes& bytes) { return Bytes(bytes.end() - 128, bytes.end()); }
std::string Field(const Bytes& tag, std::size_t at, std::size_t width) {
  return std::string(tag.begin() + static_cast<long>(at), tag.begin() + static_cast<long>(at + width));
}

class MpcWrite : public ::testing::Test {
 protected:
  void TearDown() override { SetWriteLimitForTesting(-1); }

  std::string Write(const Bytes& bytes) {
    std::string path = dir_.File("stream.mpc");
    WriteBytes(path, bytes);
    return path;
  }
  void Save(const std::string& path) { ASSERT_EQ(object_.SetAudioInformation(HostName(path)), S_OK); }
  void SetTexts(const std::string& title, const std::string& comment) {
    object_.put_infoTitle(U16(title));
    object_.put_infoComments(U16(comment));
  }

  TempDir dir_;
  AudioInformation2 object_;
};

TEST_F(MpcWrite, AppendsOnceThenReplacesInPlace) {
  const Bytes audio = Stream();
  std::string path = Write(audio);
  object_.put_infoTitle(U16("First"));
  object_.put_infoArtist(U16("Artist"));
  object_.put_infoAlbum(U16("Album"));
  object_.put_infoYear(1999);
  object_.put_infoGenre(17);
  Save(path);
  Bytes once = ReadBytes(path);
  ASSERT_EQ(once.size(), audio.size() + 128);
  EXPECT_EQ(Head(once, audio.size()), audio);

  Bytes tag = Tail128(once);
  EXPECT_EQ(Field(tag, 0, 3), "TAG");
  EXPECT_EQ(Field(tag, 3, 30), "First" + std::string(25, '\0'));
  EXPECT_EQ(Field(tag, 33, 30), "Artist" + std::string(24, '\0'));
  EXPECT_EQ(Field(tag, 63, 30), "Album" + std::string(25, '\0'));
  EXPECT_EQ(Field(tag, 93, 4), "1999");
  EXPECT_EQ(Field(tag, 97, 30), std::string(30, '\0'));
  EXPECT_EQ(tag[127], 17);

  object_.put_infoTitle(U16("Second"));
  Save(path);
  Bytes twice = ReadBytes(path);
  ASSERT_EQ(twice.size(), once.size());
  EXPECT_EQ(Head(twice, audio.size()), audio);
  EXPECT_EQ(Field(Tail128(twice), 3, 30), "Second" + std::string(24, '\0'));

  // Saving the same fields again changes nothing.
  Save(path);
  EXPECT_EQ(ReadBytes(path), twice);
}

TEST_F(MpcWrite, ReplacesATagWrittenByOthers) {
  const Bytes audio = Stream();
  std::string path = Write(Concat(audio, Id3v1Bytes({.title = "Old", .comment = "old", .track = 9, .pad = ' '})));
  object_.put_infoTitle(U16("New"));
  Save(path);
  Bytes bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), audio.size() + 128);
  EXPECT_EQ(Head(bytes, audio.size()), audio);
  EXPECT_EQ(Field(Tail128(bytes), 3, 30), "New" + std::string(27, '\0'));
  EXPECT_EQ(Field(Tail128(bytes), 97, 30), std::string(30, '\0'));
}

TEST_F(MpcWrite, TrackNumberRule) {
  const std::string comment30 = "abcdefghijklmnopqrstuvwxyz0123";
  const struct {
    std::int16_t track;
    std::string comment;  // the 30 bytes at 97
  } cases[] = {
      {5, comment30.substr(0, 28) + std::string(1, '\0') + "\x05"},
      {0, comment30},
      {-1, comment30.substr(0, 28) + std::string(1, '\0') + "\xFF"},
      // The low 8 bits are 0: no track number.
      {256, comment30},
  };
  for (const auto& c : cases) {
    std::string path = Write(Stream());
    object_.put_infoComments(U16(comment30));
    object_.put_infoTrack(c.track);
    Save(path);
    EXPECT_EQ(Field(Tail128(ReadBytes(path)), 97, 30), c.comment) << c.track;
  }
}

TEST_F(MpcWrite, GenreAndYearBytes) {
  const struct {
    std::int16_t genre;
    std::uint8_t byte;
  } genres[] = {{300, 44}, {-1, 255}, {12, 12}, {147, 147}, {200, 200}};
  for (const auto& g : genres) {
    std::string path = Write(Stream());
    object_.put_infoGenre(g.genre);
    Save(path);
    EXPECT_EQ(Tail128(ReadBytes(path))[127], g.byte) << g.genre;
  }
  const struct {
    std::int32_t year;
    std::string bytes;
  } years[] = {{1999, "1999"},
               {85, std::string("85\0\0", 4)},
               {0, std::string("0\0\0\0", 4)},
               {-5, std::string("-5\0\0", 4)},
               {12345, "1234"},
               {-12345, "-123"}};
  for (const auto& y : years) {
    std::string path = Write(Stream());
    object_.put_infoYear(y.year);
    Save(path);
    EXPECT_EQ(Field(Tail128(ReadBytes(path)), 93, 4), y.bytes) << y.year;
  }
}

TEST_F(MpcWrite, LongTextsAreCutWithoutTerminator) {
  std::string path = Write(Stream());
  object_.put_infoTitle(U16(std::string(40, 'T')));
  object_.put_infoArtist(U16("Next"));
  object_.put_infoComments(U16(std::string(35, 'C')));
  Save(path);
  Bytes tag = Tail128(ReadBytes(path));
  EXPECT_EQ(Field(tag, 3, 30), std::string(30, 'T'));
  EXPECT_EQ(Field(tag, 33, 4), "Next");
  EXPECT_EQ(Field(tag, 97, 30), std::string(30, 'C'));
}

TEST_F(MpcWrite, TextGoesThroughTheCodePage) {
  std::string path = Write(Stream());
  object_.put_infoTitle(u"Caf\u00E9 \u20AC \u4E2D");
  object_.put_infoAlbum(u"x\u0000hidden");
  Save(path);
  Bytes tag = Tail128(ReadBytes(path));
  EXPECT_EQ(Field(tag, 3, 8), "Caf\xE9 \x80 ?");
  EXPECT_EQ(Field(tag, 63, 2), std::string("x\0", 2));
}

// Without an APEv2 tag the ID3v1 tag is all the file keeps: what it can't
// hold is said, field by field; with one it is only a summary.
TEST_F(MpcWrite, WhatId3v1CantHoldIsNoted) {
  struct Case {
    const char* name;
    std::u16string title;
    std::int32_t year;
    std::vector<std::string> lost;  // the start of each finding's message
  };
  const Case cases[] = {
      {"fits", u"Caf\u00E9", 1999, {}},
      {"beyond the code page", u"Caf\u00E9 \u65E5\u672C", 1999, {"ID3v1 can't hold the whole title"}},
      {"longer than 30 bytes", std::u16string(31, u'T'), 0, {"ID3v1 can't hold the whole title"}},
      {"a five-digit year", u"T", 12345, {"ID3v1 can't hold the year 12345: it keeps 1234"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool withApeTag : {false, true}) {
      SCOPED_TRACE(withApeTag);
      std::string path = Write(withApeTag ? Concat(Stream(), ApeTagBytes({{ApeText("Title", "Old")}})) : Stream());
      AudioState state;
      state.Type = FileTypeMpc;
      state.diagnostics.Enable(true);
      state.infoTitle = c.title;
      state.infoYear = c.year;
      ASSERT_TRUE(WriteMpcFile(state, path).ok());
      std::vector<std::string> lost;
      for (const Finding& f : state.diagnostics.findings()) {
        if (f.code == "id3v1-field-lost") lost.push_back(f.message);
      }
      ASSERT_EQ(lost.size(), withApeTag ? 0 : c.lost.size());
      for (std::size_t i = 0; i < lost.size(); ++i) EXPECT_EQ(lost[i].substr(0, c.lost[i].size()), c.lost[i]);
    }
  }
}

TEST_F(MpcWrite, ReadThenSaveThatChangesNothingKeepsTheTagAndItsTrack) {
  const Bytes file = Concat(Stream(), Id3v1Bytes({.title = "Song", .comment = "comment", .track = 3, .genre = 9}));
  std::string path = Write(file);
  ASSERT_EQ(object_.GetAudioInformation(HostName(path)), S_OK);
  Save(path);
  EXPECT_EQ(ReadBytes(path), file);
}

TEST_F(MpcWrite, ReadThenSaveDropsTheTrackAndKeepsTheText) {
  std::string path = Write(Concat(Stream(), Id3v1Bytes({.title = "Song", .artist = "Band", .year = "1985",
                                                         .comment = "comment", .track = 3, .genre = 9})));
  ASSERT_EQ(object_.GetAudioInformation(HostName(path)), S_OK);
  object_.put_infoTitle(u"Song2");
  Save(path);
  Bytes tag = Tail128(ReadBytes(path));
  EXPECT_EQ(Field(tag, 3, 30), "Song2" + std::string(25, '\0'));
  EXPECT_EQ(Field(tag, 33, 30), "Band" + std::string(26, '\0'));
  EXPECT_EQ(Field(tag, 93, 4), "1985");
  // The track number is not read into the object, so it is not written back.
  EXPECT_EQ(Field(tag, 97, 30), "comment" + std::string(23, '\0'));
  EXPECT_EQ(tag[127], 9);

  // The text read back is the text written.
  AudioInformation2 again;
  ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(again.infoTitle(), u"Song2");
  EXPECT_EQ(again.infoArtist(), u"Band");
  EXPECT_EQ(again.infoYear(), 1985);
  EXPECT_EQ(again.infoComments(), u"comment");
  EXPECT_EQ(again.infoGenre(), 9);
}

TEST_F(MpcWrite, RefusedFilesAreNotWritten) {
  Sv7Header is;
  is.frames = 100;
  is.intensityStereo = true;
  Sv7Header v8;
  v8.frames = 100;
  v8.versionByte = 8;
  Sv456Header rate;
  rate.headerBitrate = 128;
  const Bytes refused[] = {Sv7Stream(is, 2000), Sv7Stream(v8, 2000), Sv456Stream(rate, 2000),
                           Concat(ByteBuilder().Text("not audio at all").Build(), Id3v1Bytes({.title = "x"})),
                           {}};
  for (const Bytes& bytes : refused) {
    std::string path = Write(bytes);
    object_.put_infoTitle(U16("Title"));
    Save(path);
    EXPECT_EQ(ReadBytes(path), bytes);
  }
}

TEST_F(MpcWrite, AFileShorterThanTheHeaderGetsNoTag) {
  // Read with the missing bytes as zeros, but a tag would fill them.
  const Bytes bytes = ByteBuilder().Text("MP+").U8(7).U32LE(5).Build();
  std::string path = Write(bytes);
  ASSERT_EQ(object_.GetAudioInformation(HostName(path)), S_OK);
  EXPECT_EQ(object_.Type(), FileTypeMpc);
  object_.put_infoTitle(U16("Title"));
  Save(path);
  EXPECT_EQ(ReadBytes(path), bytes);
}

TEST_F(MpcWrite, ATagInsideTheHeaderIsNotOverwritten) {
  Bytes bytes = ByteBuilder().Text("MP+").U8(7).Text("TAG").Zeros(125).Build();
  std::string path = Write(bytes);
  object_.put_infoTitle(U16("Title"));
  Save(path);
  Bytes after = ReadBytes(path);
  ASSERT_EQ(after.size(), bytes.size() + 128);
  EXPECT_EQ(Head(after, bytes.size()), bytes);
}

TEST_F(MpcWrite, FailedAppendLeavesTheFileAsItWas) {
  const Bytes audio = Stream();
  for (std::int64_t limit : {0, 1, 50, 127}) {
    std::string path = Write(audio);
    object_.put_infoTitle(U16("Title"));
    SetWriteLimitForTesting(limit);
    Save(path);
    SetWriteLimitForTesting(-1);
    EXPECT_EQ(ReadBytes(path), audio) << limit;
  }
}

TEST_F(MpcWrite, FailedReplacementLeavesTheAudioAlone) {
  const Bytes audio = Stream();
  const Bytes old = Id3v1Bytes({.title = "Old"});
  for (std::int64_t limit : {0, 60}) {
    std::string path = Write(Concat(audio, old));
    object_.put_infoTitle(U16("New"));
    SetWriteLimitForTesting(limit);
    Save(path);
    SetWriteLimitForTesting(-1);
    Bytes after = ReadBytes(path);
    ASSERT_EQ(after.size(), audio.size() + 128) << limit;
    EXPECT_EQ(Head(after, audio.size()), audio) << limit;
  }
}

TEST(MpcWriteTag, BlockLayout) {
  MpcTagFields fields;
  std::memcpy(fields.title.data(), "T", 1);
  std::memcpy(fields.comment.data(), "C", 1);
  std::memcpy(fields.year.data(), "2001", 4);
  fields.track = 7;
  fields.genre = 3;
  Id3v1Block block = BuildMpcTag(fields);
  Bytes expected = Id3v1Bytes({.title = "T", .year = "2001", .comment = "C", .track = 7, .genre = 3});
  EXPECT_EQ(Bytes(block.begin(), block.end()), expected);
}

TEST(MpcWriteTag, MissingFile) {
  TempDir dir;
  AudioState state;
  WriteOutcome outcome = WriteMpcFile(state, dir.File("missing.mpc"));
  EXPECT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.systemError, ENOENT);
  EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
}  // namespace audioinfo::test
