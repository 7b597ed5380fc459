// A scan's listing of a folder stands in for each read's look for side
// files only when it can: no side file name listed, a file not changed since
// the listing began, the clock not stepped, a file system that stamps times
// with this machine's clock. Every other read still finds a dead save.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "platform/file.h"
#include "platform/folder_listing.h"
#include "platform/save_recovery.h"
#include "platform/undo_journal.h"
#include "support/test_files.h"

namespace audioinfo {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t ClockOffsetNs() {
  return NowNs() - std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count();
}

// A listing that began at startedNs, with the clocks as they are now.
FolderListing ListingAt(std::int64_t startedNs) {
  FolderListing listing;
  listing.startedNs = startedNs;
  listing.clockOffsetNs = ClockOffsetNs();
  listing.timesTrusted = true;
  return listing;
}

TEST(FolderListing, RulesOutSideFilesOnlyOfFilesUnchangedSinceACleanListing) {
  const std::int64_t now = NowNs();
  struct Case {
    const char* name;
    FolderListing listing;
    std::int64_t changedNs;
    bool rulesOut;
  };
  FolderListing seen = ListingAt(now);
  seen.sideFileSeen = true;
  FolderListing untrusted = ListingAt(now);
  untrusted.timesTrusted = false;
  FolderListing stepped = ListingAt(now);
  stepped.clockOffsetNs -= 5 * kSecond;  // the clock was set 5 s on since
  const Case cases[] = {
      {"changed long before", ListingAt(now), now - 60 * kSecond, true},
      {"changed just before: inside the margin", ListingAt(now), now - kSecond, false},
      {"changed after the listing began", ListingAt(now), now + kSecond, false},
      {"change time unknown", ListingAt(now), -1, false},
      {"a side file listed", seen, now - 60 * kSecond, false},
      {"times from another clock", untrusted, now - 60 * kSecond, false},
      {"the clock stepped since", stepped, now - 60 * kSecond, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.listing.RulesOutSideFilesOf(c.changedNs), c.rulesOut) << c.name;
}

TEST(FolderListing, SeesEveryNameASaveGivesItsSideFiles) {
  struct Case {
    const char* name;
    bool side;
  };
  const Case cases[] = {{".audioinfo-1a2b.undo", true}, {".audioinfo-1a2b.2.new", true}, {".audioinfo-", true},
                        {"audioinfo-1a2b.undo", false}, {"song.audioinfo-1.undo", false}, {".audioinfo", false},
                        {"song.mp3", false}};
  for (const Case& c : cases) {
    FolderListing listing;
    NoteListedName(listing, c.name);
    EXPECT_EQ(listing.sideFileSeen, c.side) << c.name;
  }
}

TEST(FolderListing, TheScopeAppliesToItsOwnPathAndEnds) {
  const FolderListing listing = ListingAt(NowNs());
  const Path path = "/music/a.mp3";
  EXPECT_EQ(ListingOfFile(path), nullptr);
  {
    ListedFileScope scope(path, listing);
    EXPECT_EQ(ListingOfFile(path), &listing);
    EXPECT_EQ(ListingOfFile("/music/b.mp3"), nullptr);
  }
  EXPECT_EQ(ListingOfFile(path), nullptr);
}

// A save that died: its journal beside the file, and the file half written.
class ListedDeadSave : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteBytes(path_, kOld); }

  void Die() {
    const FileIdentity identity = *File::OpenAsIs(path_, File::Access::Read)->Identity();
    const std::vector<std::uint8_t> bytes = EncodeUndoJournal({identity, 4, {{0, {1, 2}}}});
    auto created = File::CreateExclusive(SideFilesOf(path_, identity).undo);
    ASSERT_TRUE(created);
    ASSERT_TRUE(created->WriteAt(0, bytes.data(), bytes.size()));
    test::WriteBytes(path_, {9, 9, 3, 4});
  }

  const test::Bytes kOld{1, 2, 3, 4};
  test::TempDir dir_;
  std::string path_ = dir_.File("song.wav");
};

TEST_F(ListedDeadSave, IsRolledBackWhenItDiedAfterTheListingBegan) {
  const FolderListing listing = ListingAt(NowNs() - 60 * kSecond);
  Die();
  ListedFileScope scope(path_, listing);
  auto opened = File::OpenForReading(path_);
  ASSERT_TRUE(opened);
  EXPECT_EQ(test::ReadBytes(path_), kOld);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"song.wav"});
}

TEST_F(ListedDeadSave, IsRolledBackWhenTheListingSawItsJournal) {
  Die();
  FolderListing listing = ListingAt(NowNs() + 60 * kSecond);
  NoteListedName(listing, LastPartOf(SideFilesOf(path_, 1).undo));
  ListedFileScope scope(path_, listing);
  ASSERT_TRUE(File::OpenForReading(path_));
  EXPECT_EQ(test::ReadBytes(path_), kOld);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"song.wav"});
}

TEST_F(ListedDeadSave, OfAnotherFileInTheFolderDoesNotStopTheRollBack) {
  Die();
  // Another name's scope: this read looks for side files itself.
  const FolderListing listing = ListingAt(NowNs() + 60 * kSecond);
  const Path other = dir_.File("other.wav");
  ListedFileScope scope(other, listing);
  ASSERT_TRUE(File::OpenForReading(path_));
  EXPECT_EQ(test::ReadBytes(path_), kOld);
}

TEST(FolderListing, StartsWithTheClockAndNoSideFileSeen) {
  test::TempDir dir;
  const std::int64_t before = NowNs();
  const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const FolderListing listing = StartFolderListing(fd);
  ::close(fd);
  EXPECT_GE(listing.startedNs, before);
  EXPECT_FALSE(listing.sideFileSeen);
}

}  // namespace
}  // namespace audioinfo
