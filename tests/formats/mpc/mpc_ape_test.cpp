// Musepack files with APEv2 tags: the tag's text preferred over ID3v1, and
// saves that update both tags, keep every other item, never let them
// overlap, and refuse a damaged tag.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "audioinfo/audio_information.h"
#include "audioinfo/audio_state.h"
#include "formats/mpc/mpc_file.h"
#include "formats/tags/apev2.h"
#include "platform/byte_source.h"
#include "support/ape_builder.h"
#include "support/id3_builder.h"
#include "support/mpc_builder.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Builds small Musepack files in memory by joining a 12000-byte version 7 stream, an APEv2 tag
// and, in some tests, an ID3v1 tag, then puts them on disk in a temporary directory. A test
// typically reads such a file into an AudioState, changes fields, saves to the same path and
// compares the resulting bytes or tag items with the input. The last test goes through
// AudioInformation2 instead. Cases that must be refused end by checking that the file still equals
// the input.
Bytes Stream() {
  Sv7Header h;
  h.frames = 400;
  return Sv7Stream(h, 12000);
}

const Bytes kCover = {0xFF, 0xD8, 0, 1, 2, 0, 0xFF, 0xD9};

// The save test checks items by index, so the order here matters. Year and Track hold more than
// the state's numbers 2004 and 2, which lets a test see whether an untouched item was kept or
// rewritten from the parsed number.
ApeTagLayout OldTag() {
  return {{ApeText("Title", "Old \xC3\xA9"), ApeText("Artist", "Someone"), ApeText("Year", "2004-05-01"),
           ApeText("Track", "2/9"), ApeBinary("Cover Art (Front)", kCover), ApeText("REPLAYGAIN_TRACK_GAIN", "-3 dB")}};
}

// A missing tag fails the test and yields an empty list, so check the size before indexing. EXPECT
// is used because GoogleTest's ASSERT macros return without a value and do not compile here.
std::vector<ApeItem> ApeItemsOf(const Bytes& file) {
  MemoryByteSource source(file);
  Diagnostics diagnostics;
  ApeTagRead read = ReadApeTag(source, diagnostics);
  EXPECT_TRUE(read.tag);
  return read.tag ? read.tag->items : std::vector<ApeItem>{};
}

class MpcApeTest : public ::testing::Test {
 protected:
  std::string Put(const Bytes& bytes) {
    std::string path = dir_.File("song.mpc");
    WriteBytes(path, bytes);
    return path;
  }
  void Read(const std::string& path, AudioState& state) {
    state.Type = FileTypeMpc;
    ReadMpcFile(state, path);
  }
  TempDir dir_;
};

TEST_F(MpcApeTest, ApeTextIsPreferredOverId3v1) {
  std::string path = Put(Concat(Concat(Stream(), ApeTagBytes(OldTag())), Id3v1Bytes({.title = "ID3 title", .genre = 17})));
  AudioState state;
  Read(path, state);
  ASSERT_EQ(state.Type, FileTypeMpc);
  EXPECT_EQ(state.infoTitle, u"Old \u00E9");
  EXPECT_EQ(state.infoArtist, u"Someone");
  EXPECT_EQ(state.infoYear, 2004);
  EXPECT_EQ(state.infoTrack, 2);
  // Genre 17 of the ID3v1 tag does not fill the gap: once the APEv2 tag is read, its lack of a
  // genre gives 12.
  EXPECT_EQ(state.infoGenre, 12);  // the APEv2 tag names no genre
  EXPECT_EQ(state.Size, 12000);     // the stream's bytes, without either tag
}

TEST_F(MpcApeTest, SaveReplacesChangedItemsKeepsTheRestAndAddsNoId3v1) {
  for (bool withId3v1 : {false, true}) {
    SCOPED_TRACE(withId3v1);
    Bytes input = Concat(Stream(), ApeTagBytes(OldTag()));
    if (withId3v1) input = Concat(input, Id3v1Bytes({.title = "ID3 title"}));
    std::string path = Put(input);
    AudioState state;
    Read(path, state);
    state.infoTitle = u"A much longer new title \u65E5\u672C than before";
    state.infoAlbum = u"New album";
    ASSERT_TRUE(WriteMpcFile(state, path).ok());
    Bytes after = ReadBytes(path);
    // The stream stays, the APEv2 tag follows it, an ID3v1 tag that was there ends the file
    // (none is added), its title now the new one.
    ASSERT_GT(after.size(), 12000u + 128u);
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 12000), Stream());
    // An ID3v1 tag is the last 128 bytes and starts with TAG, so one comparison covers both
    // rounds: present when the input had it, absent when not.
    EXPECT_EQ(std::string(after.end() - 128, after.end() - 125) == "TAG", withId3v1);
    if (withId3v1) {
      EXPECT_EQ(std::string(after.end() - 125, after.end() - 120), "A muc");
    }
    std::vector<ApeItem> items = ApeItemsOf(after);
    // Six old items plus Album, which goes in at index 2, after Artist, and moves Year to 3, Track
    // to 4, the cover to 5 and the gain to 6.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0].key, "Title");
    EXPECT_EQ(std::string(items[0].value.begin(), items[0].value.end()),
              "A much longer new title \xE6\x97\xA5\xE6\x9C\xAC than before");
    EXPECT_EQ(items[1].key, "Artist");
    EXPECT_EQ(items[2].key, "Album");
    EXPECT_EQ(std::string(items[3].value.begin(), items[3].value.end()), "2004-05-01");
    EXPECT_EQ(std::string(items[4].value.begin(), items[4].value.end()), "2/9");
    EXPECT_EQ(items[5].value, kCover);
    EXPECT_EQ(items[6].key, "REPLAYGAIN_TRACK_GAIN");

    AudioState back;
    Read(path, back);
    EXPECT_EQ(back.infoTitle, state.infoTitle);
    EXPECT_EQ(back.infoAlbum, u"New album");
    // Saving again changes nothing.
    ASSERT_TRUE(WriteMpcFile(back, path).ok());
    EXPECT_EQ(ReadBytes(path), after);

    // A shorter tag: the file shrinks, the ID3v1 tag moves up.
    back.infoTitle = u"T";
    // An empty field removes its item, so the count checked below goes from 7 back to 6.
    back.infoAlbum = u"";
    ASSERT_TRUE(WriteMpcFile(back, path).ok());
    Bytes shrunk = ReadBytes(path);
    EXPECT_LT(shrunk.size(), after.size());
    EXPECT_EQ(std::string(shrunk.end() - 128, shrunk.end() - 125) == "TAG", withId3v1);
    EXPECT_EQ(ApeItemsOf(shrunk).size(), 6u);
  }
}

TEST_F(MpcApeTest, SaveIsInPlace) {
  std::string path = Put(Concat(Stream(), ApeTagBytes(OldTag())));
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  AudioState state;
  Read(path, state);
  state.infoTitle = u"x";
  ASSERT_TRUE(WriteMpcFile(state, path).ok());
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // An equal inode number means the save wrote into the existing file; a new file renamed over it
  // would have another number.
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(MpcApeTest, DamagedApeTagIsNotReadAndTheSaveIsRefused) {
  ApeTagLayout countBeyond = OldTag();
  countBeyond.countOverride = 50;
  // A footer whose size runs past the start of the file: no tag can be placed.
  ApeTagLayout sizeBeyond = OldTag();
  sizeBeyond.sizeOverride = 0x7FFFFFFF;
  for (const ApeTagLayout& damaged : {countBeyond, sizeBeyond}) {
    Bytes input = Concat(Concat(Stream(), ApeTagBytes(damaged)), Id3v1Bytes({.title = "ID3 title"}));
    std::string path = Put(input);
    AudioState state;
    state.diagnostics.Enable(true);
    Read(path, state);
    ASSERT_EQ(state.Type, FileTypeMpc);
    // With the APEv2 tag unusable, the read falls back to the ID3v1 title, yet the save below is
    // still refused as a whole and leaves the ID3v1 tag alone too.
    EXPECT_EQ(state.infoTitle, u"ID3 title");
    state.infoTitle = u"new";
    WriteOutcome outcome = WriteMpcFile(state, path);
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.reason, "the APEv2 tag is damaged");
    EXPECT_EQ(ReadBytes(path), input);
  }
}

TEST_F(MpcApeTest, FailedWriteLeavesTheFile) {
  Bytes input = Concat(Stream(), ApeTagBytes(OldTag()));
  for (std::int64_t limit : {0, 1, 100}) {
    std::string path = Put(input);
    AudioState state;
    Read(path, state);
    state.infoTitle = u"A longer title than the one before it was";
    SetWriteLimitForTesting(limit);
    WriteOutcome outcome = WriteMpcFile(state, path);
    // The limit is set through a free function and not on the state, so it outlasts the save; it
    // goes back to -1 before the next round or test writes a file.
    SetWriteLimitForTesting(-1);
    EXPECT_FALSE(outcome.ok()) << limit;
    EXPECT_EQ(ReadBytes(path), input) << limit;
  }
}

TEST_F(MpcApeTest, RefusedStreamSaysWhy) {
  Bytes input(5000, 'x');
  std::string path = Put(input);
  AudioState state;
  state.infoTitle = u"x";
  // The state was never read from the file, so the refusal has to come from what WriteMpcFile
  // itself finds there.
  WriteOutcome outcome = WriteMpcFile(state, path);
  EXPECT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.reason, "no Musepack stream this component takes");
  EXPECT_EQ(ReadBytes(path), input);
}

// The tag model: entries and the cover through the object, and saves that
// write what changed into the APEv2 tag, adding one beside an ID3v1 tag
// when only ID3v1 was there.
TEST_F(MpcApeTest, TagEntriesAndPicturesGoIntoTheApeTag) {
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"APEv2 tag", Concat(Stream(), ApeTagBytes(OldTag()))},
      {"ID3v1 only", Concat(Stream(), Id3v1Bytes({.title = "ID3 title", .genre = 17}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Put(c.file);
    AudioInformation2 object;
    ASSERT_EQ(object.GetAudioInformation(HostName(path)), S_OK);
    // The ID3v1-only file reports APEv2 as well: the kind names the tag that a save writes, not
    // the one found.
    EXPECT_EQ(object.NativeTagKind(), "APEv2");
    TagList tags = object.Tags();
    const std::size_t pictures = object.Pictures().size();
    tags.push_back({"LABEL", {"L1", "L2"}});
    ASSERT_EQ(object.SetTags(tags), S_OK);
    ASSERT_EQ(object.SaveAudioInformation(HostName(path)), S_OK);
    const std::vector<ApeItem> items = ApeItemsOf(ReadBytes(path));
    bool label = false;
    for (const ApeItem& item : items) {
      // The key LABEL is stored as Label, and the two values share one item, joined by a zero
      // byte: L1, 0, L2 makes 5 bytes.
      if (item.key == "Label") label = item.value == Bytes{'L', '1', 0, 'L', '2'};
    }
    EXPECT_TRUE(label);
    AudioInformation2 again;
    ASSERT_EQ(again.GetAudioInformation(HostName(path)), S_OK);
    EXPECT_EQ(again.Tags(), object.Tags());
    EXPECT_EQ(again.Pictures().size(), pictures);
    EXPECT_EQ(again.infoTitle(), object.infoTitle());
  }
}

}  // namespace
}  // namespace audioinfo::test
