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

// Checks what saving does to the 128-byte ID3v1 block at the end of a Musepack file, and when the
// data goes into an APEv2 tag instead. The fixture puts a built stream into a temporary file, sets
// fields through the object, saves, and compares the resulting bytes with the stream and the
// expected tag. Where a test must tell a changed field from an old one, it reads the file into the
// object before saving. The tests outside the fixture call the field, block and file writers
// directly. Failed writes come from a shared write limit, which has to be lifted again after the
// save.
Bytes Stream(std::uint32_t frames = 300, std::size_t size = 6000) {
  Sv7Header h;
  h.frames = frames;
  return Sv7Stream(h, size);
}

// The first n bytes, used to show that the audio before the tag is intact. n must not exceed the
// size, so most callers assert the file size first.
Bytes Head(const Bytes& bytes, std::size_t n) { return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)); }
// Needs at least 128 bytes, because the start iterator is found by counting back from the end.
Bytes Tail128(const Bytes& bytes) { return Bytes(bytes.end() - 128, bytes.end()); }
// Cuts one fixed-width field out of a tag with its padding, so expected values must spell out
// their zeros. The offsets used below are title 3, artist 33, album 63, year 93, comment 97 and
// genre 127.
std::string Field(const Bytes& tag, std::size_t at, std::size_t width) {
  return std::string(tag.begin() + static_cast<long>(at), tag.begin() + static_cast<long>(at + width));
}

class MpcWrite : public ::testing::Test {
 protected:
  // The limit outlives a test, so it is lifted here too; a test that stops early would otherwise
  // make later writes fail.
  void TearDown() override { SetWriteLimitForTesting(-1); }

  // The name is the same on each call, so a loop over cases replaces the previous case's file.
  std::string Write(const Bytes& bytes) {
    std::string path = dir_.File("stream.mpc");
    WriteBytes(path, bytes);
    return path;
  }
  // Expects S_OK even in the tests where the file is refused or the write fails, so the result
  // alone does not show that a tag was written; those tests compare bytes. A failed ASSERT here
  // leaves only this helper, and the calling test goes on.
  void Save(const std::string& path) { ASSERT_EQ(object_.SetAudioInformation(HostName(path)), S_OK); }
  void SetTexts(const std::string& title, const std::string& comment) {
    object_.put_infoTitle(U16(title));
    object_.put_infoComments(U16(comment));
  }

  TempDir dir_;
  // Google Test builds a new fixture for each test, so fields set here last across the saves of
  // one test but do not reach the next.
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
  // Exactly one block is added: the audio size plus 128.
  ASSERT_EQ(once.size(), audio.size() + 128);
  EXPECT_EQ(Head(once, audio.size()), audio);

  Bytes tag = Tail128(once);
  EXPECT_EQ(Field(tag, 0, 3), "TAG");
  // Unused room is zero-filled: 5 letters and 25 zeros make the 30-byte field.
  EXPECT_EQ(Field(tag, 3, 30), "First" + std::string(25, '\0'));
  EXPECT_EQ(Field(tag, 33, 30), "Artist" + std::string(24, '\0'));
  EXPECT_EQ(Field(tag, 63, 30), "Album" + std::string(25, '\0'));
  EXPECT_EQ(Field(tag, 93, 4), "1999");
  EXPECT_EQ(Field(tag, 97, 30), std::string(30, '\0'));
  EXPECT_EQ(tag[127], 17);

  // Only the title is set again. The file now ends in a tag, so the save must overwrite that
  // block; a second append would make the file 256 bytes longer than the audio.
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
  // The old tag is padded with spaces, which makes leftovers visible: the new title must be
  // followed by 27 zeros, not by old padding.
  std::string path = Write(Concat(audio, Id3v1Bytes({.title = "Old", .comment = "old", .track = 9, .pad = ' '})));
  object_.put_infoTitle(U16("New"));
  Save(path);
  Bytes bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), audio.size() + 128);
  EXPECT_EQ(Head(bytes, audio.size()), audio);
  EXPECT_EQ(Field(Tail128(bytes), 3, 30), "New" + std::string(27, '\0'));
  // The comment the state holds none of is cleared; the track number, which
  // the object does not read from ID3v1, keeps its byte.
  EXPECT_EQ(Field(Tail128(bytes), 97, 30), std::string(29, '\0') + "\x09");
}

// Runs a state through FillMpcTagFields and BuildMpcTag without a file, then compares only the
// bytes the case names.
TEST(MpcWriteTag, FieldRules) {
  const std::string comment30 = "abcdefghijklmnopqrstuvwxyz0123";
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*set)(AudioState&);
    std::size_t at, width;
    std::string bytes;
  };
  // Numbers are cut to their low byte: genre 300 is 0x12C and is stored as 0x2C, and track 256
  // becomes 0, which counts as no track, so the comment keeps its full 30 bytes. With a track, the
  // comment is cut to 28 bytes, followed by a zero at 125 and the track at 126. In the code page
  // case the euro sign becomes the single byte 0x80 and the Chinese character, which has no byte
  // there, becomes a question mark.
  const Case cases[] = {
      {"track in the comment's last bytes", [](AudioState& s) { s.infoComments = u"abcdefghijklmnopqrstuvwxyz0123"; s.infoTrack = 5; },
       97, 30, comment30.substr(0, 28) + std::string(1, '\0') + "\x05"},
      {"no track, 30 comment bytes", [](AudioState& s) { s.infoComments = u"abcdefghijklmnopqrstuvwxyz0123"; }, 97, 30,
       comment30},
      {"track -1 keeps its low byte", [](AudioState& s) { s.infoComments = u"abcdefghijklmnopqrstuvwxyz0123"; s.infoTrack = -1; },
       97, 30, comment30.substr(0, 28) + std::string(1, '\0') + "\xFF"},
      {"track 256: low byte 0, no track", [](AudioState& s) { s.infoComments = u"abcdefghijklmnopqrstuvwxyz0123"; s.infoTrack = 256; },
       97, 30, comment30},
      {"genre 300", [](AudioState& s) { s.infoGenre = 300; }, 127, 1, "\x2C"},
      {"genre -1", [](AudioState& s) { s.infoGenre = -1; }, 127, 1, "\xFF"},
      {"genre 147", [](AudioState& s) { s.infoGenre = 147; }, 127, 1, "\x93"},
      {"year 1999", [](AudioState& s) { s.infoYear = 1999; }, 93, 4, "1999"},
      {"year 85", [](AudioState& s) { s.infoYear = 85; }, 93, 4, std::string("85\0\0", 4)},
      {"year 0 writes no year", [](AudioState& s) { s.infoYear = 0; }, 93, 4, std::string(4, '\0')},
      {"a negative year writes none", [](AudioState& s) { s.infoYear = -5; }, 93, 4, std::string(4, '\0')},
      {"year 12345 keeps four digits", [](AudioState& s) { s.infoYear = 12345; }, 93, 4, "1234"},
      {"a long title is cut without terminator", [](AudioState& s) { s.infoTitle = std::u16string(40, u'T'); }, 3, 30,
       std::string(30, 'T')},
      {"text through the code page", [](AudioState& s) { s.infoTitle = u"Caf\u00E9 \u20AC \u4E2D"; }, 3, 8,
       "Caf\xE9 \x80 ?"},
      {"text up to a zero", [](AudioState& s) { s.infoAlbum = u"x\u0000hidden"; }, 63, 2, std::string("x\0", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new state for each case, so that a track or genre set by one case can't show up in the
    // next.
    AudioState state;
    c.set(state);
    MpcTagFields fields;
    FillMpcTagFields(state, fields);
    const Id3v1Block block = BuildMpcTag(fields);
    EXPECT_EQ(std::string(block.begin() + static_cast<long>(c.at), block.begin() + static_cast<long>(c.at + c.width)),
              c.bytes);
  }
}

// Which tags a save writes: only what changed, ID3v1 where it holds the
// change, APEv2 for what it can't hold, and never an ID3v1 tag beside APEv2.
TEST_F(MpcWrite, TagsTheSaveWrites) {
  const Bytes audio = Stream();
  const Bytes id3v1 = Id3v1Bytes({.title = "Old", .artist = "Band", .year = "1985", .track = 3, .genre = 9});
  const Bytes ape = ApeTagBytes({.items = {ApeText("Title", "Ape title")}});
  struct Case {
    const char* name;
    Bytes tags;  // after the stream
    void (*change)(AudioInformation2&);
    bool apeAfter, id3v1After;
    bool unchanged;  // the file keeps its bytes
  };
  // An ID3v1 tag already in the file stays when APEv2 is added or changed, hence both flags in the
  // composer case. With no tag at first, one field that ID3v1 can't hold, such as a title of 31
  // characters, is enough to get APEv2 alone.
  const Case cases[] = {
      {"no tags, nothing changed", {}, [](AudioInformation2&) {}, false, false, true},
      {"no tags, a title", {}, [](AudioInformation2& o) { o.put_infoTitle(u"T"); }, false, true, false},
      {"no tags, a composer", {}, [](AudioInformation2& o) { o.put_infoComposer(u"C"); }, true, false, false},
      {"no tags, a long title", {}, [](AudioInformation2& o) { o.put_infoTitle(std::u16string(31, u'T')); }, true, false,
       false},
      {"no tags, text outside the code page", {}, [](AudioInformation2& o) { o.put_infoTitle(u"\u65E5"); }, true, false,
       false},
      {"ID3v1, nothing changed", id3v1, [](AudioInformation2&) {}, false, true, true},
      {"ID3v1, a composer", id3v1, [](AudioInformation2& o) { o.put_infoComposer(u"C"); }, true, true, false},
      {"APEv2, nothing changed", ape, [](AudioInformation2&) {}, true, false, true},
      {"APEv2, a title", ape, [](AudioInformation2& o) { o.put_infoTitle(u"T"); }, true, false, false},
      {"APEv2 and ID3v1, nothing changed", Concat(ape, id3v1), [](AudioInformation2&) {}, true, true, true},
      {"APEv2 and ID3v1, a title", Concat(ape, id3v1), [](AudioInformation2& o) { o.put_infoTitle(u"T"); }, true, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = Concat(audio, c.tags);
    std::string path = Write(file);
    AudioInformation2 o;
    // The object takes on the file's values first, so that the save has something to compare the
    // change with.
    ASSERT_EQ(o.GetAudioInformation(HostName(path)), S_OK);
    c.change(o);
    ASSERT_EQ(o.SetAudioInformation(HostName(path)), S_OK);
    const Bytes after = ReadBytes(path);
    if (c.unchanged) {
      EXPECT_EQ(after, file);
    }
    EXPECT_EQ(Head(after, audio.size()), audio);
    // The size condition makes sure that the last 128 bytes lie wholly after the audio before they
    // are taken for a tag.
    const bool endsWithId3v1 = after.size() >= audio.size() + 128 && Field(Tail128(after), 0, 3) == "TAG";
    EXPECT_EQ(endsWithId3v1, c.id3v1After);
    const std::string apeFooter = "APETAGEX";
    // The search starts behind the audio, so a chance match inside the stream does not count.
    const bool hasApe = std::search(after.begin() + static_cast<long>(audio.size()), after.end(), apeFooter.begin(),
                                    apeFooter.end()) != after.end();
    EXPECT_EQ(hasApe, c.apeAfter);
    AudioInformation2 back;
    ASSERT_EQ(back.GetAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(back.infoComposer(), o.infoComposer());
    EXPECT_EQ(back.infoTitle(), o.infoTitle());
  }
}

TEST_F(MpcWrite, AnId3v1TagKeepsTheBytesOfWhatWasNotChanged) {
  // Beside APEv2, whose artist differs: a title change leaves the ID3v1 artist, year, track and genre.
  const Bytes id3v1 = Id3v1Bytes({.title = "Old", .artist = "Band", .year = "1985", .comment = "c", .track = 3,
                                  .genre = 9, .pad = ' '});
  const Bytes file = Concat(Stream(), Concat(ApeTagBytes({.items = {ApeText("Artist", "Other")}}), id3v1));
  std::string path = Write(file);
  ASSERT_EQ(object_.GetAudioInformation(HostName(path)), S_OK);
  object_.put_infoTitle(u"New");
  Save(path);
  // The expected block is the old one with just its 30 title bytes replaced. The other fields keep
  // their space padding, and the artist stays "Band" although the APEv2 tag says "Other".
  Bytes expected = id3v1;
  const std::string title = "New" + std::string(27, '\0');
  std::copy(title.begin(), title.end(), expected.begin() + 3);
  EXPECT_EQ(Tail128(ReadBytes(path)), expected);
}

// What ID3v1 can't hold whole goes into an APEv2 tag: nothing is lost,
// and the file reads back as the state.
TEST_F(MpcWrite, WhatId3v1CantHoldGoesIntoApe) {
  struct Case {
    const char* name;
    std::u16string title;
    std::int32_t year;
    bool ape;
  };
  const Case cases[] = {
      {"fits", u"Caf\u00E9", 1999, false},
      {"beyond the code page", u"Caf\u00E9 \u65E5\u672C", 1999, true},
      {"longer than 30 bytes", std::u16string(31, u'T'), 0, true},
      {"a five-digit year", u"T", 12345, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs on a bare stream and on one that already has an ID3v1 tag, since the old tag
    // must survive even when APEv2 is needed.
    for (bool withId3v1 : {false, true}) {
      SCOPED_TRACE(withId3v1);
      std::string path = Write(withId3v1 ? Concat(Stream(), Id3v1Bytes({.title = "Old"})) : Stream());
      AudioState state;
      state.Type = FileTypeMpc;
      // Switched on before the write so that its findings are there for the loop below to check.
      state.diagnostics.Enable(true);
      state.infoTitle = c.title;
      state.infoYear = c.year;
      ASSERT_TRUE(WriteMpcFile(state, path).ok());
      for (const Finding& f : state.diagnostics.findings()) EXPECT_NE(f.code, "id3v1-field-lost") << f.message;
      AudioState back;
      back.Type = FileTypeMpc;
      ReadMpcFile(back, path);
      // Compares only as many characters as were written; a missing title counts as empty and
      // fails.
      EXPECT_EQ(back.infoTitle.value_or(u"").substr(0, c.title.size()), c.title);
      EXPECT_EQ(back.infoYear, c.year);
      const Bytes after = ReadBytes(path);
      const std::string apeFooter = "APETAGEX";
      EXPECT_EQ(std::search(after.begin(), after.end(), apeFooter.begin(), apeFooter.end()) != after.end(), c.ape);
      // ID3v1 is expected if it was there before or if it can hold the values: a five-digit year
      // on a bare stream gives APEv2 alone, while the same year beside an old ID3v1 tag leaves
      // both.
      EXPECT_EQ(Field(Tail128(after), 0, 3) == "TAG", withId3v1 || !c.ape);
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

TEST_F(MpcWrite, ReadThenSaveKeepsTheTrackAndTheText) {
  std::string path = Write(Concat(Stream(), Id3v1Bytes({.title = "Song", .artist = "Band", .year = "1985",
                                                         .comment = "comment", .track = 3, .genre = 9})));
  ASSERT_EQ(object_.GetAudioInformation(HostName(path)), S_OK);
  // One real change makes the save write the tag, unlike the test above, so the other fields are
  // shown to survive a write.
  object_.put_infoTitle(u"Song2");
  Save(path);
  Bytes tag = Tail128(ReadBytes(path));
  EXPECT_EQ(Field(tag, 3, 30), "Song2" + std::string(25, '\0'));
  EXPECT_EQ(Field(tag, 33, 30), "Band" + std::string(26, '\0'));
  EXPECT_EQ(Field(tag, 93, 4), "1985");
  // The track number is not read into the object; as the caller did not change it, its byte stays.
  EXPECT_EQ(Field(tag, 97, 30), "comment" + std::string(22, '\0') + "\x03");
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
  // A stream with intensity stereo, one with version byte 8, one with a header bitrate of 128,
  // plain text and an empty file. The text ends in a valid ID3v1 tag, so finding a tag to replace
  // is not enough to allow a write.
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
  // The file has 3 + 1 + 3 + 125 = 132 bytes, so its last 128 start at offset 4 and begin with
  // "TAG". They overlap the stream header, so the save must append a new block, giving 260 bytes,
  // and not write over them.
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
  // Each limit is below the 128 bytes of a tag, so the append stops before its end, at the latest
  // one byte short. What was already added has to be taken off again.
  for (std::int64_t limit : {0, 1, 50, 127}) {
    std::string path = Write(audio);
    object_.put_infoTitle(U16("Title"));
    SetWriteLimitForTesting(limit);
    Save(path);
    // Lifted right after the save, so that the next pass can write its file afresh.
    SetWriteLimitForTesting(-1);
    EXPECT_EQ(ReadBytes(path), audio) << limit;
  }
}

TEST_F(MpcWrite, FailedReplacementLeavesTheAudioAlone) {
  const Bytes audio = Stream();
  const Bytes old = Id3v1Bytes({.title = "Old"});
  // Replacing in place can stop inside the old tag, for example after 60 of 128 bytes. The test
  // therefore makes no demand on the tag's content, only on the file size and the audio.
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
  // The fields are fixed-width arrays without a required terminator, so only the letters are
  // copied. The match below relies on the rest being zero already.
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
  // The failed write must not create the file either.
  EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
}  // namespace audioinfo::test
