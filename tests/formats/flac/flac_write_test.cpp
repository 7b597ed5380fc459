// Saving the fields of FLAC files made in code: the comment block in place
// when padding absorbs it, a new file with fresh padding when none does,
// every other block and the frames kept byte for byte, and no write when
// nothing changed or the file is damaged.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "audioinfo/audio_information.h"
#include "formats/flac/flac_metadata.h"
#include "formats/flac/flac_save_plan.h"
#include "platform/file.h"
#include "support/flac_builder.h"
#include "support/id3_builder.h"
#include "support/test_files.h"

namespace audioinfo::test {
namespace {

// Builds FLAC files in memory, changes their title through AudioInformation2 and compares the
// bytes on disk before and after. Write puts a file at path_, which Retitle and TitleRead then
// use, so it has to run first. Retitle reads and saves with the shared object_, while TitleRead
// reads with a new one. Whether a save wrote in place or replaced the file shows in the size and
// in the inode, which survives writing into a file but not putting another one in its place.
std::int64_t InodeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_ino) : -1;
}

// Types are FLAC's block numbers: 0 stream info, 1 padding, 2 application, 3 seek table, 4
// comments, 5 cue sheet, 6 picture. The blocks keep their file order, so results from two files
// can be compared by index.
std::vector<FlacBlockView> BlocksOfType(const Bytes& file, std::uint8_t type, std::size_t leading = 0) {
  std::vector<FlacBlockView> found;
  for (const FlacBlockView& b : FlacBlocks(file, leading)) {
    if (b.type == type) found.push_back(b);
  }
  return found;
}

class FlacWrite : public ::testing::Test {
 protected:
  std::string Write(const Bytes& bytes) {
    path_ = dir_.File("song.flac");
    WriteBytes(path_, bytes);
    return path_;
  }
  // The read comes first because object_ is reused for several files, and the title has to be set
  // on top of the fields of the one now at path_. A failed ASSERT leaves this helper but not the
  // calling test.
  void Retitle(const std::string& title) {
    ASSERT_EQ(object_.GetAudioInformation(HostName(path_)), S_OK);
    object_.put_infoTitle(U16(title));
    ASSERT_EQ(object_.SaveAudioInformation(HostName(path_)), S_OK);
  }
  // A new object makes the title come from the disk and not from what object_ still holds. A
  // missing title gives an empty string.
  std::u16string TitleRead() {
    AudioInformation2 other;
    EXPECT_EQ(other.GetAudioInformation(HostName(path_)), S_OK);
    return other.infoTitle().value_or(u"");
  }

  TempDir dir_;
  std::string path_;
  AudioInformation2 object_;
};

// Where the comment block and the padding stand, and whether the save fits.
struct LayoutCase {
  const char* name;
  std::vector<FlacBlockBytes> blocks;
  // True means that both the file's size and its inode stay the same.
  bool inPlace;
};

std::vector<LayoutCase> LayoutCases() {
  auto info = StreamInfoBlock();
  auto comments = FlacCommentBlock("vendor", {"TITLE=old", "ARTIST=Alice", "X-KEPT=1"});
  auto seek = FlacOpaqueBlock(3, 54);
  auto picture = FlacOpaqueBlock(6, 700);
  auto application = FlacOpaqueBlock(2, 20);
  auto cuesheet = FlacOpaqueBlock(5, 432);
  // The test's title has 26 bytes in UTF-8 where "old" has 3, so an existing comment block grows
  // by 23. Padding of 500 absorbs that, but padding of 3 offers 7 bytes with its header and the
  // file is rewritten. Without a comment block, the whole new block has to come out of the
  // padding.
  return {
      {"padding after the comments", {info, seek, comments, picture, FlacPaddingBlock(500)}, true},
      {"padding right after", {info, comments, FlacPaddingBlock(500), picture, application}, true},
      {"padding before", {info, FlacPaddingBlock(500), cuesheet, comments, picture}, true},
      {"no comment block", {info, seek, picture, FlacPaddingBlock(500)}, true},
      {"padding too small", {info, comments, FlacPaddingBlock(3), picture}, false},
      {"no padding", {info, comments, picture, application}, false},
      {"no padding, no comments", {info, cuesheet}, false},
  };
}

TEST_F(FlacWrite, KeepsEveryOtherBlockAndTheFrames) {
  for (const LayoutCase& c : LayoutCases()) {
    SCOPED_TRACE(c.name);
    const Bytes before = FlacFile(c.blocks, FlacFrames(5000));
    Write(before);
    // Taken after Write and before the save, so a difference later can come from the save alone.
    const std::int64_t inode = InodeOf(path_);
    Retitle("a new and longer title \xE6\x97\xA5");
    const Bytes after = ReadBytes(path_);
    EXPECT_EQ(TitleRead(), U16("a new and longer title \xE6\x97\xA5"));
    EXPECT_EQ(FlacFramesOf(after), FlacFramesOf(before));
    EXPECT_EQ(after.size() == before.size(), c.inPlace);
    EXPECT_EQ(InodeOf(path_) == inode, c.inPlace) << "in place keeps the file, a rewrite replaces it";
    // Types 1 and 4 are left out because the save is meant to change padding and comments.
    for (std::uint8_t type : {std::uint8_t{0}, std::uint8_t{2}, std::uint8_t{3}, std::uint8_t{5}, std::uint8_t{6}}) {
      auto was = BlocksOfType(before, type), is = BlocksOfType(after, type);
      ASSERT_EQ(was.size(), is.size());
      for (std::size_t i = 0; i < was.size(); ++i) {
        // The last flag may move; the rest of each block is as it was.
        was[i].bytes[0] &= 0x7F;
        is[i].bytes[0] &= 0x7F;
        EXPECT_EQ(was[i].bytes, is[i].bytes) << "block type " << int(type);
      }
    }
    auto blocks = FlacBlocks(after);
    ASSERT_FALSE(blocks.empty());
    // A reader stops at the block with the last flag, so it has to stand on the final block and on
    // no other, even when the save moves or drops the padding.
    for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i].last, i + 1 == blocks.size());
    auto comment = BlocksOfType(after, 4);
    // Holds for the layouts without comments too: the save adds one block there, and elsewhere it
    // replaces the old one and adds no second.
    ASSERT_EQ(comment.size(), 1u);
    std::string text(comment[0].bytes.begin(), comment[0].bytes.end());
    if (BlocksOfType(before, 4).size() == 1) {
      EXPECT_NE(text.find("vendor"), std::string::npos);
      EXPECT_NE(text.find("ARTIST=Alice"), std::string::npos);
      EXPECT_NE(text.find("X-KEPT=1"), std::string::npos);
    }
    if (!c.inPlace) {
      auto padding = BlocksOfType(after, 1);
      // One padding block remains even where the old file had a small one, so a rewrite replaces
      // old padding. The 4 is the block header in front of the fresh padding.
      ASSERT_EQ(padding.size(), 1u);
      EXPECT_EQ(padding[0].bytes.size(), 4 + kFlacFreshPadding);
    }
  }
}

TEST_F(FlacWrite, ACommentBlockThatFillsThePaddingExactlyTakesItsPlace) {
  auto comments = FlacCommentBlock("v", {"TITLE=ab"});
  // With its 4-byte header this padding block takes 10 bytes, the room the two titles below are
  // measured against.
  const Bytes before = FlacFile({StreamInfoBlock(), comments, FlacPaddingBlock(6)});
  Write(before);
  Retitle("abcdefghij");  // 8 bytes more: 2 left, too few for a padding block's header
  // The comments grow by 8, the old padding block of 10 goes, and a new one comes with a header of
  // 4 and the fresh padding.
  EXPECT_EQ(ReadBytes(path_).size(), before.size() + 8 - 10 + 4 + kFlacFreshPadding) << "rewritten";
  Write(before);
  Retitle("abcdefghijkl");  // 10 bytes more: exactly the padding block
  const Bytes exact = ReadBytes(path_);
  EXPECT_EQ(exact.size(), before.size());
  EXPECT_TRUE(BlocksOfType(exact, 1).empty());
  // The padding block carried the last flag; with it gone, the flag has to move to the comment
  // block.
  EXPECT_TRUE(FlacBlocks(exact).back().last);
  EXPECT_EQ(TitleRead(), u"abcdefghijkl");
}

TEST_F(FlacWrite, ASaveThatChangesNothingWritesNothing) {
  // The lower-case key and the total in "3/12" would show up in the byte comparison if an
  // unchanged save wrote the fields anew in another form.
  const Bytes before = FlacFile({StreamInfoBlock(), FlacCommentBlock("v", {"title=Same", "TRACKNUMBER=3/12"}), FlacPaddingBlock(10)});
  Write(before);
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  ASSERT_EQ(object_.GetAudioInformation(HostName(path_)), S_OK);
  ASSERT_EQ(object_.SaveAudioInformation(HostName(path_)), S_OK);
  // Setting the value the file already has must count as no change.
  object_.put_infoTitle(u"Same");
  ASSERT_EQ(object_.SaveAudioInformation(HostName(path_)), S_OK);
  EXPECT_EQ(ReadBytes(path_), before);
  struct stat after {};
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  // Equal bytes could also come from writing the same content again, so the modification time has
  // to stand still as well.
  EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, st.st_mtim.tv_sec);
  // A file without comments gains no empty comment block.
  const Bytes bare = FlacFile({StreamInfoBlock(), FlacPaddingBlock(10)});
  Write(bare);
  ASSERT_EQ(object_.GetAudioInformation(HostName(path_)), S_OK);
  ASSERT_EQ(object_.SaveAudioInformation(HostName(path_)), S_OK);
  EXPECT_EQ(ReadBytes(path_), bare);
}

TEST_F(FlacWrite, AnId3v2TagInFrontIsKeptThroughBothKindsOfSave) {
  const Bytes id3 = Id3v2TagBytes(Id3v2TextFrame("TIT2", "ripper"), 32);
  // The title grows by 13 bytes: 400 bytes of padding take that in place, and with no padding the
  // file is rewritten.
  for (std::size_t padding : {std::size_t{400}, std::size_t{0}}) {
    SCOPED_TRACE(padding);
    std::vector<FlacBlockBytes> blocks{StreamInfoBlock(), FlacCommentBlock("v", {"TITLE=a"})};
    if (padding) blocks.push_back(FlacPaddingBlock(padding));
    const Bytes before = FlacFile(blocks, FlacFrames(), id3);
    Write(before);
    Retitle("a longer title");
    const Bytes after = ReadBytes(path_);
    EXPECT_EQ(Bytes(after.begin(), after.begin() + static_cast<long>(id3.size())), id3);
    EXPECT_EQ(FlacFramesOf(after, id3.size()), FlacFramesOf(before, id3.size()));
    // The ID3 tag holds the title "ripper", so this also shows that the title comes from the FLAC
    // comments.
    EXPECT_EQ(TitleRead(), u"a longer title");
  }
}

TEST_F(FlacWrite, TheSecondSaveOfARewriteFitsInPlace) {
  Write(FlacFile({StreamInfoBlock(), FlacCommentBlock("v", {"TITLE=a"})}));
  Retitle("grown");
  // Taken after the first save, which had no padding to use and so replaced the file. The next
  // title is 10 bytes longer and comes out of the fresh padding; going back to "grown" returns
  // those bytes, and the size holds both times.
  const std::int64_t inode = InodeOf(path_);
  const std::size_t size = ReadBytes(path_).size();
  Retitle("grown once more");
  EXPECT_EQ(InodeOf(path_), inode);
  EXPECT_EQ(ReadBytes(path_).size(), size);
  Retitle("grown");
  EXPECT_EQ(ReadBytes(path_).size(), size);
}

TEST_F(FlacWrite, DamagedFilesAreRefusedAndLeftAsTheyWere) {
  const Bytes good = FlacFile({StreamInfoBlock(), FlacCommentBlock("v", {"TITLE=a"}), FlacPaddingBlock(40)});
  // The marker and the stream info take 4 + 4 + 34 = 42 bytes, so a cut at 50 falls inside the
  // comment block.
  const Bytes cases[] = {Bytes(good.begin(), good.begin() + 50), FlacFile({StreamInfoBlock(0)}), Bytes(64, 'x')};
  for (const Bytes& bytes : cases) {
    Write(good);
    // The object knows the good file when the damaged bytes replace it, so the save has to check
    // what is on disk now and not rely on the earlier read.
    ASSERT_EQ(object_.GetAudioInformation(HostName(path_)), S_OK);
    WriteBytes(path_, bytes);  // damaged after the read
    object_.put_infoTitle(u"new");
    EXPECT_NE(object_.SaveAudioInformation(HostName(path_)), S_OK);
    EXPECT_EQ(ReadBytes(path_), bytes);
    // A read of the damaged file finds no FLAC stream, and the save is refused.
    Write(bytes);
    ASSERT_EQ(object_.GetAudioInformation(HostName(path_)), S_OK);
    object_.put_infoTitle(u"new");
    object_.SaveAudioInformation(HostName(path_));
    EXPECT_EQ(ReadBytes(path_), bytes);
  }
}

TEST_F(FlacWrite, AFullDiskLeavesTheFileAsItWas) {
  const Bytes before = FlacFile({StreamInfoBlock(), FlacCommentBlock("v", {"TITLE=a"})}, FlacFrames(20000));
  Write(before);
  ASSERT_EQ(object_.GetAudioInformation(HostName(path_)), S_OK);
  object_.put_infoTitle(u"needs a new file");
  // There is no padding, so the save needs a whole new file, and the limit stops it partway. The
  // limit is not tied to object_ and has to be lifted again with -1 before other tests write.
  SetWriteLimitForTesting(1000);
  EXPECT_NE(object_.SaveAudioInformation(HostName(path_)), S_OK);
  SetWriteLimitForTesting(-1);
  EXPECT_EQ(ReadBytes(path_), before);
  // A new file left half written would show up here as a second entry.
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"song.flac"});
}

}  // namespace
}  // namespace audioinfo::test
