// Saves in place: patches and a new length, or the old file on any failure,
// and an undo journal that the next open rolls back after a crash.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_patch.h"
#include "platform/save_recovery.h"
#include "platform/save_sync.h"
#include "platform/undo_journal.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

// Each byte holds its own offset, so a byte that is lost, shifted or put back in the wrong place
// shows up in a comparison. Range(8) is the old file in all tests here that patch or roll back.
test::Bytes Range(std::size_t n) {
  test::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
  return b;
}

struct PatchCase {
  const char* name;
  // A plan is a list of patches, each an offset and its new bytes, followed by the new length. A
  // length of -1 leaves the length to the patches.
  PatchPlan plan;
  // The whole file after the plan has been applied to Range(8), so bytes outside the patches are
  // checked too.
  test::Bytes expected;
};

// The length wins over the patches. With length 5 the patch at 4 keeps only its first 7, and with
// length 10 the bytes 8 and 9, which no patch covers, read as zero. Without a length, the patch of
// three bytes at 6 ends at 9 and so grows the file from 8 to 9 bytes.
const PatchCase kCases[] = {
    {"in place", {{{2, {0xAA, 0xBB}}}, -1}, {0, 1, 0xAA, 0xBB, 4, 5, 6, 7}},
    {"grown by a patch past the end", {{{6, {0xAA, 0xBB, 0xCC}}}, -1}, {0, 1, 2, 3, 4, 5, 0xAA, 0xBB, 0xCC}},
    {"cut", {{{0, {9}}}, 3}, {9, 1, 2}},
    {"two patches and a longer length", {{{0, {9}}, {7, {8}}}, 10}, {9, 1, 2, 3, 4, 5, 6, 8, 0, 0}},
    {"cut across a patch", {{{4, {7, 7}}}, 5}, {0, 1, 2, 3, 7}},
};

TEST(ApplyFilePatches, WritesPatchesAndSetsTheLengthAndLeavesNothingBeside) {
  // The result must be the same with and without syncs, which may change only how firmly the data
  // reaches the disk.
  for (bool sync : {true, false}) {
    for (const PatchCase& c : kCases) {
      test::TempDir dir;
      test::WriteBytes(dir.File("f"), Range(8));
      auto file = File::Open(dir.File("f"), File::Access::ReadWrite);
      ASSERT_TRUE(file);
      ScopedSaveSync syncs(sync);
      EXPECT_TRUE(ApplyFilePatches(*file, c.plan).ok()) << c.name;
      file->Close();
      EXPECT_EQ(test::ReadBytes(dir.File("f")), c.expected) << c.name;
      // The journal has to be gone after a successful save, or the next open would find it and
      // take the save for a dead one.
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f"}) << c.name;
    }
  }
}

TEST(ApplyFilePatches, AFullDiskIsMetBeforeAnyOldByteChanges) {
  // The growth is written first; the write limit stands for the disk that is full.
  for (std::int64_t allowed : {0, 1}) {
    test::TempDir dir;
    test::WriteBytes(dir.File("f"), Range(8));
    auto file = File::Open(dir.File("f"), File::Access::ReadWrite);
    ASSERT_TRUE(file);
    // The first patch changes the old bytes 1 and 2, the second adds two bytes at the old end.
    // Limits of 0 and 1 are both too small for those two new bytes, so the save can't get as far
    // as the first patch.
    PatchPlan plan{{{1, {0xAA, 0xBB}}, {8, {0xCC, 0xDD}}}, -1};
    SetWriteLimitForTesting(allowed);
    WriteOutcome outcome = ApplyFilePatches(*file, plan);
    // The limit isn't tied to this file or handle, so it is lifted before anything else is
    // written.
    SetWriteLimitForTesting(-1);
    file->Close();
    EXPECT_FALSE(outcome.ok()) << allowed;
    EXPECT_EQ(outcome.error, ErrFileAccess);
    // The caller gets both the library's own error and the system's, here the one of a full disk.
    EXPECT_EQ(outcome.systemError, ENOSPC);
    EXPECT_NE(outcome.reason.find("writing"), std::string::npos) << outcome.reason;
    // Compares the length as well: an added byte that did get written must have been cut off
    // again.
    EXPECT_EQ(test::ReadBytes(dir.File("f")), Range(8)) << "after " << allowed << " bytes";
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f"});
  }
}

// Stops each plan's save after every possible number of written bytes, starting at none, and
// demands that the file is then wholly old or, once the save reports success, wholly new.
TEST(ApplyFilePatches, EveryFailedWriteLeavesTheOldFile) {
  for (const PatchCase& c : kCases) {
    // The limit grows by one byte a round until a save has enough and the loop breaks; 200 is only
    // the ceiling for that search.
    for (std::int64_t allowed = 0; allowed < 200; ++allowed) {
      test::TempDir dir;
      test::WriteBytes(dir.File("f"), Range(8));
      auto file = File::Open(dir.File("f"), File::Access::ReadWrite);
      SetWriteLimitForTesting(allowed);
      WriteOutcome outcome = ApplyFilePatches(*file, c.plan);
      // Has to come before the open below, because rolling back writes to the file and would run
      // into the same limit.
      SetWriteLimitForTesting(-1);
      file->Close();
      // The next open puts back what a failed save could not.
      ASSERT_TRUE(File::Open(dir.File("f"), File::Access::Read));
      // The outcome decides which content is right: a save that reports failure must not leave the
      // new bytes behind, not even complete ones.
      EXPECT_EQ(test::ReadBytes(dir.File("f")), outcome.ok() ? c.expected : Range(8)) << c.name << " " << allowed;
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f"}) << c.name << " " << allowed;
      if (outcome.ok()) break;
    }
  }
}

TEST(ApplyFilePatches, RefusesPatchesThatOverlapOrStartBeforeTheFile) {
  test::TempDir dir;
  test::WriteBytes(dir.File("f"), Range(8));
  auto file = File::Open(dir.File("f"), File::Access::ReadWrite);
  // The first patch covers the bytes 1 to 3 and the second starts at 3, so they share one byte.
  // Patches that only touch, with the second at 4, would not overlap.
  EXPECT_EQ(ApplyFilePatches(*file, {{{1, {1, 2, 3}}, {3, {4}}}, -1}).error, ErrInvalidParameter);
  EXPECT_EQ(ApplyFilePatches(*file, {{{-1, {1}}}, -1}).error, ErrInvalidParameter);
  file->Close();
  // Both plans are refused before anything is written, so the file needs no roll-back.
  EXPECT_EQ(test::ReadBytes(dir.File("f")), Range(8));
}

TEST(ApplyFilePatches, AFileWhoseReadsFailedIsNotPatched) {
  test::TempDir dir;
  test::WriteBytes(dir.File("f"), Range(8));
  auto file = File::Open(dir.File("f"), File::Access::ReadWrite);
  // A read the system refuses: the handle is made a folder's, which can't be read.
  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  // dup2 puts the folder under the descriptor number that the File already holds, so the object
  // goes on as before while its reads now fail with a system error.
  ASSERT_GE(::dup2(folder, file->descriptor()), 0);
  ::close(folder);
  std::uint8_t byte = 0;
  EXPECT_LT(file->ReadAt(0, &byte, 1), 0);
  // The failed read is remembered in the handle. What was read through it can't be relied on for a
  // plan, which is why the save refuses.
  ASSERT_NE(file->ioError(), 0);
  WriteOutcome outcome = ApplyFilePatches(*file, {{{0, {9}}}, -1});
  EXPECT_EQ(outcome.error, ErrFileAccess);
  // rfind with position 0 tests whether the text starts with these words, which tells this refusal
  // from a failed write.
  EXPECT_EQ(outcome.reason.rfind("reading the file", 0), 0u) << outcome.reason;
  EXPECT_EQ(test::ReadBytes(dir.File("f")), Range(8));
}

TEST(ApplyFilePatches, AnotherSaveUnderWayMakesItFailAtOnce) {
  test::TempDir dir;
  test::WriteBytes(dir.File("f"), Range(8));
  auto other = File::Open(dir.File("f"), File::Access::ReadWrite);
  // The two handles belong to one process and still shut each other out, so the lock goes with the
  // open handle and not with the process.
  ASSERT_TRUE(other->TryLockForSave());
  auto file = File::Open(dir.File("f"), File::Access::ReadWrite);
  WriteOutcome outcome = ApplyFilePatches(*file, {{{0, {9}}}, -1});
  // The save reports that the lock is taken and does not wait for it; waiting would hang this
  // test, as the other handle stays open to its end.
  EXPECT_EQ(outcome.systemError, EWOULDBLOCK);
  EXPECT_EQ(test::ReadBytes(dir.File("f")), Range(8));
}

TEST(ApplyFilePatches, KeepsTheOwnerGroupModeAndLinks) {
  test::TempDir dir;
  test::WriteBytes(dir.File("f"), Range(8));
  // The second name shows whether the save really writes in place: a new file renamed over "f"
  // would leave "g" with the old content.
  ASSERT_EQ(::link(dir.File("f").c_str(), dir.File("g").c_str()), 0);
  ::chmod(dir.File("f").c_str(), 0604);
  // Only root can give a file away. Other users run the test with the file as their own, and the
  // remaining checks still count.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.File("f").c_str(), 65534, 65534), 0);
  }
  // Taken after the link, the mode and the owner are set, so that it holds what the save has to
  // keep.
  struct stat before {};
  ::stat(dir.File("f").c_str(), &before);
  auto file = File::Open(dir.File("f"), File::Access::ReadWrite);
  ASSERT_TRUE(ApplyFilePatches(*file, {{{8, {1, 2}}}, -1}).ok());
  file->Close();
  struct stat after {};
  ::stat(dir.File("f").c_str(), &after);
  // The same inode means the same file. The owner, mode and links then stay without being copied.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  // The two bytes patched in at the old end, 8, make 10, seen here through the other name.
  EXPECT_EQ(test::ReadBytes(dir.File("g")).size(), 10u);
}

TEST(ApplyFilePatches, SavesAFileOfTheLongestNameTheFolderTakes) {
  test::TempDir dir;
  // 251 and the 4 of the ending make 255 bytes, the usual limit for one name on Linux file
  // systems. A journal named after the file with something added would not fit, so its name must
  // not grow with the file's.
  const std::string name = std::string(251, 'n') + ".wav";
  test::WriteBytes(dir.File(name), Range(8));
  auto file = File::Open(dir.File(name), File::Access::ReadWrite);
  ASSERT_TRUE(file);
  EXPECT_TRUE(ApplyFilePatches(*file, {{{0, {9}}}, 4}).ok());
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{name});
}

// A crash in the middle of a save, as the next open finds it: the journal
// that the save wrote beside the file, and the file as far as it got.
class DeadSave : public ::testing::Test {
 protected:
  // Also called by hand in loops, to start each round with the old file again.
  void SetUp() override { test::WriteBytes(path_, Range(8)); }

  FileIdentity IdentityOfFile() {
    // OpenAsIs leaves a journal where it is. File::Open would roll the file back here and take
    // away the very state that a test has set up.
    return *File::OpenAsIs(path_, File::Access::Read)->Identity();
  }
  // The journal's place follows from the path and the identity of the file as it is now, whatever
  // identity is written inside the journal.
  Path JournalPath() { return SideFilesOf(path_, IdentityOfFile()).undo; }

  // Leaves the journal the plan's save would have written, then the file
  // as the save left it when it died.
  void Die(const UndoJournal& journal, const test::Bytes& fileAtDeath) {
    const std::vector<std::uint8_t> bytes = EncodeUndoJournal(journal);
    auto created = File::CreateExclusive(JournalPath());
    // A failed ASSERT leaves only this helper, and the test that called it goes on, so look at the
    // first failure reported.
    ASSERT_TRUE(created);
    // Gives the journal the readers of the file, as a save does. Without that, an open by another
    // reader would not take it for a save's journal.
    ASSERT_TRUE(created->ShareReadingLike(*File::OpenAsIs(path_, File::Access::Read)));
    ASSERT_TRUE(created->WriteAt(0, bytes.data(), bytes.size()));
    // The file changes last, as in a save: the journal has to be complete before the first old
    // byte is lost.
    test::WriteBytes(path_, fileAtDeath);
  }

  // The regions hold old bytes by offset, not the new ones. The default length 8 is that of
  // Range(8), to which the roll-back sets the file.
  UndoJournal JournalOf(std::vector<UndoRegion> regions, std::int64_t oldLength = 8) {
    return {IdentityOfFile(), oldLength, std::move(regions)};
  }

  // Must stay above path_, whose initializer already uses it; members are initialized in the order
  // of their declaration.
  test::TempDir dir_;
  std::string path_ = dir_.File("song.wav");
};

TEST_F(DeadSave, IsRolledBackByTheNextOpenOfAnyKind) {
  struct Death {
    const char* name;
    std::vector<UndoRegion> regions;
    test::Bytes fileAtDeath;
  };
  // Together these need both halves of a roll-back. The grown file has no regions and only needs
  // its length set back to 8. The shrunk one has lost the bytes 5 to 7 and gets them from the
  // journal. The last has 9 bytes, so three bytes are put back and one is cut off.
  const Death deaths[] = {
      {"grown, before the old bytes changed", {}, {0, 1, 2, 3, 4, 5, 6, 7, 0xAA, 0xBB}},
      {"in place, half written", {{2, {2, 3, 4}}}, {0, 1, 0xAA, 3, 4, 5, 6, 7}},
      {"shrunk, after the cut", {{5, {5, 6, 7}}}, {0, 1, 2, 3, 4}},
      {"everything written, journal not yet gone", {{0, {0, 1}}, {7, {7}}}, {9, 9, 2, 3, 4, 5, 6, 9, 9}},
  };
  for (const Death& death : deaths) {
    // Reading alone must repair the file too, or a reader would get a half-written one. The
    // roll-back can't depend on the access the caller asked for.
    for (File::Access access : {File::Access::Read, File::Access::ReadWrite}) {
      SetUp();
      Die(JournalOf(death.regions), death.fileAtDeath);
      auto opened = File::Open(path_, access);
      ASSERT_TRUE(opened) << death.name;
      // The handle handed out must already see the repaired file and not the length it had at
      // death.
      EXPECT_EQ(opened->Size(), 8) << death.name << ": the length after the roll-back";
      EXPECT_EQ(test::ReadBytes(path_), Range(8)) << death.name;
      EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"song.wav"}) << death.name;
    }
  }
}

TEST_F(DeadSave, AJournalCutShortIsRemovedAndTheFileLeftAlone) {
  // The save died while it wrote the journal, before the file changed.
  const std::vector<std::uint8_t> bytes = EncodeUndoJournal(JournalOf({{2, {2, 3}}}));
  auto created = File::CreateExclusive(JournalPath());
  // Three bytes are missing at the end, so the journal can't be read as a whole one. Since the
  // file is changed only after the journal is complete, there is nothing to undo.
  ASSERT_TRUE(created->WriteAt(0, bytes.data(), bytes.size() - 3));
  ASSERT_TRUE(File::Open(path_, File::Access::Read));
  EXPECT_EQ(test::ReadBytes(path_), Range(8));
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"song.wav"});
}

TEST_F(DeadSave, AJournalOfAnEarlierFileIsRemovedAndTheFileLeftAlone) {
  UndoJournal journal = JournalOf({{0, {7, 7, 7, 7}}});
  // One flipped bit makes the journal name another file, though it lies where the current file's
  // journal would. The four sevens would show in the file if it were applied all the same.
  journal.identity.volume ^= 1;
  Die(journal, Range(8));
  ASSERT_TRUE(File::Open(path_, File::Access::Read));
  EXPECT_EQ(test::ReadBytes(path_), Range(8));
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"song.wav"});
}

TEST_F(DeadSave, AJournalOfAnotherUserIsNoSavesAndIsLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file another user's";
  Die(JournalOf({{0, {7, 7, 7, 7}}}), Range(8));
  // The file stays root's while the journal now belongs to someone else. Anyone who may write in
  // the folder could put such a file there, so its bytes must not reach the file.
  ASSERT_EQ(::chown(JournalPath().c_str(), 65534, 65534), 0);
  ASSERT_TRUE(File::Open(path_, File::Access::ReadWrite));
  EXPECT_EQ(test::ReadBytes(path_), Range(8));
  // The song and the foreign journal: the open succeeds without removing what isn't a save's.
  EXPECT_EQ(dir_.Entries().size(), 2u);
}

TEST_F(DeadSave, ALiveSavesJournalIsLeftToIt) {
  Die(JournalOf({{0, {0}}}), {9, 1, 2, 3, 4, 5, 6, 7});
  // With File::Open the journal would be rolled back before the lock is taken.
  auto live = File::OpenAsIs(path_, File::Access::ReadWrite);
  ASSERT_TRUE(live->TryLockForSave());
  ASSERT_TRUE(File::Open(path_, File::Access::Read));
  // The reader gets the file as the running save has it, with the 9 still in place. Rolling back
  // now would undo a save that may yet succeed.
  EXPECT_EQ(test::ReadBytes(path_)[0], 9);
  EXPECT_EQ(dir_.Entries().size(), 2u);
  // Closing frees the lock, and a journal without a lock is that of a dead save.
  live->Close();  // as its process dies
  ASSERT_TRUE(File::Open(path_, File::Access::Read));
  EXPECT_EQ(test::ReadBytes(path_), Range(8));
}

TEST_F(DeadSave, WithoutTheRightToWriteTheFileTheOpenFails) {
  ::chmod(path_.c_str(), 0644);
  Die(JournalOf({{0, {0}}}), {9, 1, 2, 3, 4, 5, 6, 7});
  ::chmod(dir_.path().c_str(), 0755);
  // The owner's journal calls for a roll-back, but mode 0644 lets this reader only read the file.
  // The open then has to fail, since the content is known to be half written.
  int status = test::RunUnprivileged([&] {
    // Cleared so that the number handed back comes from this open.
    errno = 0;
    return File::Open(path_, File::Access::Read) ? 0 : errno;
  });
  if (::geteuid() != 0) GTEST_SKIP() << "needs another user than the file's owner";
  // The check for root comes only after the run, as its result means something only if the run had
  // another user than the file's owner.
  EXPECT_EQ(status, EACCES);
  // A journal the reader may not read is no save's: saves make theirs
  // readable to the file's readers.
  ::chmod(SideFilesOf(path_, IdentityOfFile()).undo.c_str(), 0600);
  EXPECT_EQ(test::RunUnprivileged([&] { return File::Open(path_, File::Access::Read) ? 0 : errno; }), 0);
  // The mode that hid the journal from the other user doesn't stop the owner, for whom it still
  // counts.
  ASSERT_TRUE(File::Open(path_, File::Access::Read)) << "its owner rolls it back";
  EXPECT_EQ(test::ReadBytes(path_), Range(8));
}

TEST_F(DeadSave, AFailedRollBackOfAFailedSaveIsFinishedByTheNextOpen) {
  // Enough room for the journal and one byte of the patch: the old byte
  // can't be put back either, so the journal stays.
  PatchPlan plan{{{2, {0xAA, 0xBB}}}, -1};
  // Measured on a journal of the same shape as the save's own: one region at 2 with the old bytes
  // 2 and 3. The limit below depends on it to the byte.
  const std::size_t journalSize = EncodeUndoJournal(JournalOf({{2, {2, 3}}})).size();
  auto file = File::Open(path_, File::Access::ReadWrite);
  SetWriteLimitForTesting(static_cast<std::int64_t>(journalSize) + 1);
  WriteOutcome outcome = ApplyFilePatches(*file, plan);
  SetWriteLimitForTesting(-1);
  EXPECT_FALSE(outcome.ok());
  // The one byte that got through. The roll-back needs to write as well and finds the limit used
  // up, so the file stays half saved for now.
  EXPECT_EQ(test::ReadBytes(path_)[2], 0xAA);
  EXPECT_EQ(dir_.Entries().size(), 2u);
  // Frees any lock this handle may still hold; an open leaves the journal alone while a save has
  // the file locked.
  file->Close();
  ASSERT_TRUE(File::Open(path_, File::Access::Read));
  EXPECT_EQ(test::ReadBytes(path_), Range(8));
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"song.wav"});
}

}  // namespace
}  // namespace audioinfo
