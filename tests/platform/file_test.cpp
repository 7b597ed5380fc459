// The file layer: what opens, positioned reads and writes, buffered reads and
// the replacement of a file by a wholly written new one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <numeric>

#include "platform/buffered_reader.h"
#include "platform/file.h"
#include "platform/save_recovery.h"
#include "platform/save_sync.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

// These tests work on real files in a temporary folder. A save goes CreateBeside, writes to
// file(), then Commit; without the Commit the target stays as it was. Besides the bytes, the tests
// check the folder's entries, because a save may leave no side file behind, and errno, by which
// callers learn why an open was refused. Root passes most permission checks, so tests of refusals
// run the save through RunUnprivileged, and some are skipped when the tests aren't run as root.
TEST(FileOpen, RefusesWhatIsNotARegularFile) {
  test::TempDir dir;
  // A plain open of a FIFO for reading waits for a writer, so an open that didn't guard against it
  // would hang here and not just fail.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(File::Open(dir.File("fifo"), File::Access::Read));
  EXPECT_FALSE(File::Open(dir.path(), File::Access::Read));
  EXPECT_FALSE(File::Open("/dev/zero", File::Access::Read));
  EXPECT_FALSE(File::Open(dir.File("missing"), File::Access::Read));
  EXPECT_FALSE(File::Open("", File::Access::Read));
  // A read asks what the file is only under its read lock: it refuses the same.
  EXPECT_FALSE(File::OpenForReading(dir.File("fifo")));
  // Cleared so that EISDIR can only come from the call below.
  errno = 0;
  EXPECT_FALSE(File::OpenForReading(dir.path()));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(File::OpenForReading("/dev/zero"));
  EXPECT_FALSE(File::OpenForReading(dir.File("missing")));
  EXPECT_EQ(MeasureFileLength(dir.File("missing")), -1);
  // Neither opening nor measuring a missing file may create it.
  EXPECT_FALSE(test::Exists(dir.File("missing")));
}

TEST(FileOpen, AReadsOpenKnowsTheLengthIndexAndStampOfTheFileUnderItsLock) {
  test::TempDir dir;
  test::WriteBytes(dir.File("f"), {1, 2, 3, 4});
  struct stat st {};
  // The inode is taken by path first, to compare with what the open file says of itself.
  ASSERT_EQ(::stat(dir.File("f").c_str(), &st), 0);
  auto file = File::OpenForReading(dir.File("f"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 4);
  EXPECT_EQ(file->IndexAtOpen(), static_cast<std::uint64_t>(st.st_ino));
  EXPECT_FALSE(file->MayBeLink());
  ASSERT_TRUE(file->StampAtLock());
  EXPECT_EQ(file->StampAtLock()->size, 4);
  EXPECT_GT(file->ChangedAtNs(), 0);
  unsigned char buffer[8] = {};
  // Three bytes are left from offset 1, though 8 are asked for.
  EXPECT_EQ(file->ReadAt(1, buffer, 8), 3);
  EXPECT_EQ(buffer[2], 4);
}

TEST(FileIo, ReadsShortAtTheEndAndWritesInPlace) {
  test::TempDir dir;
  test::WriteBytes(dir.File("f"), {1, 2, 3, 4});
  auto file = File::Open(dir.File("f"), File::Access::ReadWrite);
  ASSERT_TRUE(file);
  unsigned char buffer[8] = {};
  EXPECT_EQ(file->ReadAt(2, buffer, 8), 2);
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(file->ReadAt(10, buffer, 8), 0);
  EXPECT_TRUE(file->WriteAt(1, "\x09", 1));
  // After the write the file is 1, 9, 3, 4; the cut takes off the 4.
  EXPECT_TRUE(file->Truncate(3));
  EXPECT_EQ(file->Size(), 3);
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(test::ReadBytes(dir.File("f")), (test::Bytes{1, 9, 3}));
}

TEST(FileIo, WriteLimitFailsWritesLikeAFullDisk) {
  test::TempDir dir;
  test::WriteBytes(dir.File("f"), {});
  auto file = File::Open(dir.File("f"), File::Access::ReadWrite);
  // The limit counts bytes across writes: 2 of 3 fit, then 2 more would make 4. After that failure
  // even a single byte is refused.
  SetWriteLimitForTesting(3);
  EXPECT_TRUE(file->WriteAt(0, "ab", 2));
  EXPECT_FALSE(file->WriteAt(2, "cd", 2));
  EXPECT_FALSE(file->WriteAt(4, "e", 1));
  // The limit isn't tied to this file: left on, it would make the writes of later tests fail.
  SetWriteLimitForTesting(-1);
  EXPECT_TRUE(file->WriteAt(4, "e", 1));
}

TEST(BufferedReader, ReadsAcrossWindowsAndSeeksBack) {
  test::TempDir dir;
  test::Bytes bytes(1000);
  // The values wrap after 255, so byte i of the file is i modulo 256.
  std::iota(bytes.begin(), bytes.end(), 0);
  test::WriteBytes(dir.File("f"), bytes);
  auto file = File::Open(dir.File("f"), File::Access::Read);
  BufferedReader reader(*file, 64);
  EXPECT_EQ(reader.Size(), 1000);
  unsigned char buffer[100];
  reader.Seek(50);
  // 100 bytes don't fit in a window of 64, so this read has to refill it on the way.
  ASSERT_EQ(reader.Read(buffer, 100), 100u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(buffer[i], static_cast<unsigned char>(50 + i));
  EXPECT_EQ(reader.Tell(), 150);
  // Goes back to before the bytes just read, so the reader must not go on from its present window.
  reader.Seek(10);
  ASSERT_EQ(reader.Read(buffer, 4), 4u);
  EXPECT_EQ(buffer[0], 10);
  reader.Seek(998);
  EXPECT_EQ(reader.Read(buffer, 4), 2u);
  // Seeking past the end is allowed; the read after it then finds nothing.
  reader.Seek(5000);
  EXPECT_EQ(reader.Read(buffer, 4), 0u);
}

TEST(ReplacementFile, TakesTheTargetsPlaceWithItsPermissions) {
  test::TempDir dir;
  test::WriteBytes(dir.File("song.mp3"), {1, 2, 3});
  ::chmod(dir.File("song.mp3").c_str(), 0640);
  test::WriteBytes(dir.File("song.mp3~"), {7});  // a user's own file
  {
    auto replacement = ReplacementFile::CreateBeside(dir.File("song.mp3"));
    ASSERT_TRUE(replacement);
    ASSERT_TRUE(replacement->file().WriteAt(0, "\x05\x06", 2));
    EXPECT_TRUE(replacement->Commit().ok());
  }
  // The new file is shorter than the old one, and no byte of the old one may be left after it.
  EXPECT_EQ(test::ReadBytes(dir.File("song.mp3")), (test::Bytes{5, 6}));
  struct stat st {};
  ::stat(dir.File("song.mp3").c_str(), &st);
  // A new file would have the mode it was created with, so the target's 0640 has to be carried
  // over.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"song.mp3", "song.mp3~"}));
  EXPECT_EQ(test::ReadBytes(dir.File("song.mp3~")), (test::Bytes{7}));
}

TEST(ReplacementFile, KeepsTheExtendedAttributesOfTheTarget) {
  test::TempDir dir;
  const std::string path = dir.File("song.mp3");
  test::WriteBytes(path, {1, 2, 3});
  const char value[] = "kept";
  // The length 4 leaves out the closing zero, so 4 is also what getxattr must return. Some file
  // systems take no user attributes, and then there is nothing to test.
  if (::setxattr(path.c_str(), "user.audioinfo-test", value, 4, 0) != 0) GTEST_SKIP() << "no user attributes here";
  auto replacement = ReplacementFile::CreateBeside(path);
  ASSERT_TRUE(replacement);
  ASSERT_TRUE(replacement->file().WriteAt(0, "\x09", 1));
  ASSERT_TRUE(replacement->Commit().ok());
  char read[8] = {};
  EXPECT_EQ(::getxattr(path.c_str(), "user.audioinfo-test", read, sizeof read), 4);
  EXPECT_EQ(std::string(read, 4), "kept");
  EXPECT_EQ(test::ReadBytes(path), (test::Bytes{9}));
}

// A file with other links keeps its inode, so that every link has the new bytes.
TEST(ReplacementFile, AFileWithOtherLinksIsRewrittenInPlace) {
  test::TempDir dir;
  const std::string path = dir.File("song.mp3");
  test::WriteBytes(path, {1, 2, 3, 4});
  ASSERT_EQ(::link(path.c_str(), dir.File("other.mp3").c_str()), 0);
  struct stat before {};
  ::stat(path.c_str(), &before);
  auto replacement = ReplacementFile::CreateBeside(path);
  ASSERT_TRUE(replacement);
  // Longer than the old content, so writing in place must also make the file grow.
  const test::Bytes grown = {1, 2, 7, 8, 9, 10};
  ASSERT_TRUE(replacement->file().WriteAt(0, grown.data(), grown.size()));
  ASSERT_TRUE(replacement->Commit().ok());
  struct stat after {};
  ::stat(path.c_str(), &after);
  // Renaming a new file over the path would give it another inode and leave other.mp3 with the old
  // bytes.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(test::ReadBytes(path), grown);
  EXPECT_EQ(test::ReadBytes(dir.File("other.mp3")), grown);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"other.mp3", "song.mp3"}));
}

// A new file its saver can't give the old owner is not put in its place.
TEST(ReplacementFile, RefusesWhenTheOwnerCantBeKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
  test::TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  const std::string path = dir.File("roots.wav");
  // Root owns the file, but everyone may write it and its folder, so that giving the new file to
  // root is the one step an unprivileged user can't do.
  test::WriteBytes(path, {1});
  ::chmod(path.c_str(), 0666);
  const int status = test::RunUnprivileged([&] {
    auto replacement = ReplacementFile::CreateBeside(path);
    // 100 stands for a failure before the Commit, so it can't be taken for the error number that
    // the Commit gives.
    if (!replacement || !replacement->file().WriteAt(0, "\x02", 1)) return 100;
    WriteOutcome outcome = replacement->Commit();
    return outcome.ok() ? 0 : outcome.systemError;
  });
  EXPECT_EQ(status, EPERM);
  // The refusal must come before the target is touched, and the new file must be gone as well.
  EXPECT_EQ(test::ReadBytes(path), (test::Bytes{1}));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"roots.wav"}));
}

TEST(ReplacementFile, KeepsTheOwnerOfTheTarget) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can hand a file to another user";
  test::TempDir dir;
  test::WriteBytes(dir.File("users.wav"), {1});
  // Given by number, so the test needs no user of a certain name.
  ASSERT_EQ(::chown(dir.File("users.wav").c_str(), 65534, 65534), 0);
  auto replacement = ReplacementFile::CreateBeside(dir.File("users.wav"));
  ASSERT_TRUE(replacement);
  // Nothing was written: an empty replacement is committed too, and only its owner matters here.
  ASSERT_TRUE(replacement->Commit().ok());
  struct stat st {};
  ::stat(dir.File("users.wav").c_str(), &st);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

TEST(ReplacementFile, WithoutCommitLeavesTheTargetAndRemovesItself) {
  test::TempDir dir;
  test::WriteBytes(dir.File("song.ogg"), {1, 2, 3});
  {
    auto replacement = ReplacementFile::CreateBeside(dir.File("song.ogg"));
    ASSERT_TRUE(replacement);
    replacement->file().WriteAt(0, "xx", 2);
    // Unnamed where the file system allows, else under its short name.
    std::vector<std::string> entries = dir.Entries();
    // The side file, if it has a name, is expected first, as its leading dot sorts before
    // "song.ogg".
    EXPECT_TRUE(entries.size() == 1 || (entries.size() == 2 && entries[0].rfind(".audioinfo-", 0) == 0))
        << entries.size();
  }
  // Leaving the block destroyed the replacement, which removes its own file.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"song.ogg"}));
  EXPECT_EQ(test::ReadBytes(dir.File("song.ogg")), (test::Bytes{1, 2, 3}));
}

TEST(ReplacementFile, ReplacesTheFileALinkPointsTo) {
  test::TempDir dir;
  test::WriteBytes(dir.File("real.wav"), {1});
  // The link's target is relative, so it has to be resolved from the link's folder.
  ASSERT_EQ(::symlink("real.wav", dir.File("link.wav").c_str()), 0);
  auto replacement = ReplacementFile::CreateBeside(dir.File("link.wav"));
  ASSERT_TRUE(replacement);
  replacement->file().WriteAt(0, "\x02", 1);
  ASSERT_TRUE(replacement->Commit().ok());
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and couldn't tell whether a plain file
  // had taken its place.
  ASSERT_EQ(::lstat(dir.File("link.wav").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(test::ReadBytes(dir.File("real.wav")), (test::Bytes{2}));
}

TEST(ReplacementFile, FailsInAnUnwritableFolder) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a"), {1});
  ::chmod(dir.File("a").c_str(), 0666);
  ::chmod(dir.path().c_str(), 0555);
  // Gives 0 for the refusal that is wanted. The folder gets its write permission back straight
  // afterwards, so that TempDir can clear it.
  int status = test::RunUnprivileged([&] { return ReplacementFile::CreateBeside(dir.File("a")) ? 1 : 0; });
  ::chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a"}));
}

TEST(ReplacementFile, NeverReplacesAFileTheCallerMayNotWrite) {
  // A folder everyone may write, and another user's file in it that only
  // its owner may write: the folder's permission to rename is not the file's.
  test::TempDir dir;
  test::WriteBytes(dir.File("theirs.mp3"), {1, 2, 3});
  ::chmod(dir.File("theirs.mp3").c_str(), 0644);
  ::chmod(dir.path().c_str(), 01777);
  // Root could write the file whatever its mode, and without root there is no second user to try
  // with.
  if (::geteuid() != 0) GTEST_SKIP() << "needs another user than the file's owner";
  int status = test::RunUnprivileged([&] {
    errno = 0;
    auto replacement = ReplacementFile::CreateBeside(dir.File("theirs.mp3"));
    // Here 0 means a replacement was wrongly given; a refusal gives its errno.
    return replacement ? 0 : errno;
  });
  EXPECT_EQ(status, EACCES);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"theirs.mp3"});
  EXPECT_EQ(test::ReadBytes(dir.File("theirs.mp3")), (test::Bytes{1, 2, 3}));
}

TEST(ReplacementFile, OneSaveOfAFileAtATime) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.ogg"), {1});
  // Keeps the file locked from here until its Commit.
  auto first = ReplacementFile::CreateBeside(dir.File("a.ogg"));
  ASSERT_TRUE(first);
  errno = 0;
  EXPECT_FALSE(ReplacementFile::CreateBeside(dir.File("a.ogg")));
  // The second save is turned away at once and doesn't wait, even within one process.
  EXPECT_EQ(errno, EWOULDBLOCK);
  ASSERT_TRUE(first->Commit().ok());
  // `first` still exists here, so it is the Commit that ends the lock, not the end of the object.
  EXPECT_TRUE(ReplacementFile::CreateBeside(dir.File("a.ogg"))) << "the lock went with the save";
}

TEST(ReplacementFile, WhatADeadSaveLeftGoesWithTheNextOpenOrSave) {
  for (bool bySave : {false, true}) {
    test::TempDir dir;
    test::WriteBytes(dir.File("a.ogg"), {1});
    // The side file's name is made from the path and the identity of the file, so the test has to
    // open the file to know what a save that died would have left.
    const Path leftover = SideFilesOf(dir.File("a.ogg"), *File::OpenAsIs(dir.File("a.ogg"), File::Access::Read)->Identity()).fresh;
    test::WriteBytes(leftover, {9, 9});
    // Makes sure the leftover is really there, or the check at the end would prove nothing.
    EXPECT_EQ(dir.Entries().size(), 2u);
    if (bySave) {
      auto replacement = ReplacementFile::CreateBeside(dir.File("a.ogg"));
      ASSERT_TRUE(replacement);
      ASSERT_TRUE(replacement->file().WriteAt(0, "\x02", 1));
      ASSERT_TRUE(replacement->Commit().ok());
      EXPECT_EQ(test::ReadBytes(dir.File("a.ogg")), test::Bytes{2});
    } else {
      // Opening just to read is enough to clear the leftover, and the target keeps its bytes.
      ASSERT_TRUE(File::Open(dir.File("a.ogg"), File::Access::Read));
      EXPECT_EQ(test::ReadBytes(dir.File("a.ogg")), test::Bytes{1});
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.ogg"}) << bySave;
  }
}

TEST(ReplacementFile, ReplacesAFileOfTheLongestNameTheFolderTakes) {
  test::TempDir dir;
  // 251 + 4 = 255 bytes, the longest name common Linux file systems take.
  const std::string name = std::string(251, 'n') + ".ogg";
  test::WriteBytes(dir.File(name), {1});
  auto replacement = ReplacementFile::CreateBeside(dir.File(name));
  ASSERT_TRUE(replacement);
  // A side file named after the target with something added would be too long to create, so its
  // name has to be short whatever the target's is.
  EXPECT_LT(LastPartOf(replacement->temporaryPath()).size(), 40u);
  ASSERT_TRUE(replacement->file().WriteAt(0, "\x02", 1));
  ASSERT_TRUE(replacement->Commit().ok());
  EXPECT_EQ(test::ReadBytes(dir.File(name)), test::Bytes{2});
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{name});
}

TEST(ReplacementFile, WithoutSyncsStillTakesTheTargetsPlace) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.mp3"), {1});
  // Switched off before CreateBeside, so that the whole save runs without syncs.
  ScopedSaveSync noSyncs(false);
  auto replacement = ReplacementFile::CreateBeside(dir.File("a.mp3"));
  ASSERT_TRUE(replacement);
  ASSERT_TRUE(replacement->file().WriteAt(0, "\x03", 1));
  ASSERT_TRUE(replacement->Commit().ok());
  EXPECT_EQ(test::ReadBytes(dir.File("a.mp3")), test::Bytes{3});
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.mp3"});
}

TEST(CopyFileRange, CopiesInTheKernelOrThroughABuffer) {
  test::TempDir dir;
  test::Bytes bytes(300000);
  std::iota(bytes.begin(), bytes.end(), 0);
  test::WriteBytes(dir.File("from"), bytes);
  test::WriteBytes(dir.File("to"), {});
  // The first round has no limit and the second one of 2^40 bytes, far more than is copied. Both
  // must give the same bytes.
  for (std::int64_t limit : {std::int64_t{-1}, std::int64_t{1} << 40}) {
    auto from = File::Open(dir.File("from"), File::Access::Read);
    auto to = File::Open(dir.File("to"), File::Access::ReadWrite);
    // The round before left its copy in this file.
    to->Truncate(0);
    SetWriteLimitForTesting(limit);
    // From 100 on, 299900 bytes reach exactly to the end of the source.
    EXPECT_TRUE(CopyFileRange(*from, 100, *to, 0, 299900));
    SetWriteLimitForTesting(-1);
    EXPECT_EQ(test::ReadBytes(dir.File("to")), test::Bytes(bytes.begin() + 100, bytes.end()));
    // Would need the source up to 304000 and it ends at 300000, so a partial copy counts as a
    // failure. The limit is off again by now and can't be the cause.
    EXPECT_FALSE(CopyFileRange(*from, 299000, *to, 0, 5000)) << "the source ends early";
  }
}

}  // namespace
}  // namespace audioinfo
