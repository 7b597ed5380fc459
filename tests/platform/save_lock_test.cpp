// The save lock a save holds over its whole run: the handles its writer
// opens of the file share it, other threads' handles wait for it, and a
// lock got on a file the name no longer names moves to the one it names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/file.h"
#include "platform/file_patch.h"
#include "platform/save_lock.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

std::uint64_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
}

TEST(HeldSaveLock, TheSavesOwnHandlesShareItAndOthersWait) {
  test::TempDir dir;
  const std::string path = dir.File("a.bin");
  test::WriteBytes(path, {1, 2, 3, 4});
  SetLockWaitForTesting(20);
  {
    const HeldSaveLock lock(path);
    ASSERT_TRUE(lock.held());
    ASSERT_TRUE(lock.Stamp());
    // The writer's handles: locks at once, reads, a patch through the journal.
    auto writer = File::Open(path, File::Access::ReadWrite);
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->TryLockForSave());
    EXPECT_TRUE(File::OpenForReading(path));
    EXPECT_TRUE(ApplyFilePatches(*writer, PatchPlan{{FilePatch{1, {9}}}, -1}).ok());
    // Another thread's handles, as another process's.
    std::thread other([&] {
      auto handle = File::OpenAsIs(path, File::Access::ReadWrite);
      ASSERT_TRUE(handle);
      errno = 0;
      EXPECT_FALSE(handle->TryLockForSave());
      EXPECT_EQ(errno, EWOULDBLOCK);
      errno = 0;
      EXPECT_FALSE(File::OpenForReading(path));
      EXPECT_EQ(LastOpenFailure(), OpenFailure::kSaveUnderWay);
      const HeldSaveLock waiting(path);
      EXPECT_FALSE(waiting.held());
      ASSERT_TRUE(waiting.failure());
      EXPECT_EQ(waiting.failure()->systemError, EWOULDBLOCK);
    });
    other.join();
  }
  SetLockWaitForTesting(-1);
  EXPECT_EQ(test::ReadBytes(path), (test::Bytes{1, 9, 3, 4}));
  // Let go with the save: another handle takes it now.
  auto after = File::OpenAsIs(path, File::Access::ReadWrite);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->TryLockForSave());
}

TEST(HeldSaveLock, NoneForAFileThatCantBeOpenedForWriting) {
  test::TempDir dir;
  const HeldSaveLock missing(dir.File("none.bin"));
  EXPECT_FALSE(missing.held());
  EXPECT_FALSE(missing.failure());  // the writer's own open tells why
}

// A save by copy that ends while another save waits leaves that one's lock
// on the old file: it locks the new one the name names before it plans.
TEST(HeldSaveLock, FollowsTheNameToAFileThatReplacedTheOneItWaitedFor) {
  test::TempDir dir;
  const std::string path = dir.File("a.bin");
  test::WriteBytes(path, {1, 2, 3});
  auto old = File::OpenAsIs(path, File::Access::ReadWrite);
  ASSERT_TRUE(old && old->TryLockForSave());
  std::optional<FileStamp> lockedStamp;
  std::thread waiter([&] {
    const HeldSaveLock lock(path);
    ASSERT_TRUE(lock.held());
    lockedStamp = lock.Stamp();
  });
  // The waiter most likely opened the old file by now; either way it must
  // end up on the new one.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string fresh = dir.File("fresh.bin");
  test::WriteBytes(fresh, {4, 5, 6, 7});
  ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
  old->Unlock();
  waiter.join();
  ASSERT_TRUE(lockedStamp);
  EXPECT_EQ(lockedStamp->identity.index, InodeOf(path));
  EXPECT_EQ(lockedStamp->size, 4);
}

}  // namespace
}  // namespace audioinfo
