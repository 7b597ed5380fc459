#include "platform/file_common.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "platform/folder_listing.h"
#include "platform/save_recovery.h"

namespace audioinfo {
namespace {

// How long a reader waits for a save in place to end, and a save for
// readers and other saves: far longer than a save of a tag takes.
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockPoll = std::chrono::milliseconds(1);

thread_local OpenFailure lastOpenFailure = OpenFailure::kNone;

std::optional<File> FailedOpen(OpenFailure why) {
  lastOpenFailure = why;
  if (errno == 0) errno = EIO;
  return std::nullopt;
}

thread_local std::int64_t writeLimit = -1;

}  // namespace

OpenFailure LastOpenFailure() { return lastOpenFailure; }

std::optional<File> File::Open(const Path& path, Access access) {
  lastOpenFailure = OpenFailure::kNone;
  auto file = OpenAsIs(path, access);
  if (!file) return FailedOpen(OpenFailure::kOpen);
  RecoveryReport report;
  // A save under way holds the lock: it finishes or rolls back what it did.
  if (RecoverInterruptedSave(*file, &report) == Recovery::kFailed) return FailedOpen(OpenFailure::kRollBack);
  // The length kept for reading is the one after the roll-back.
  if (report.rolledBack && !file->RemeasureForReading()) return FailedOpen(OpenFailure::kOpen);
  return file;
}

std::optional<File> File::OpenForReading(const Path& path) {
  lastOpenFailure = OpenFailure::kNone;
  auto file = OpenToLockForReading(path);
  if (!file) return FailedOpen(OpenFailure::kOpen);
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  bool recover = true;
  for (;;) {
    errno = 0;
    // A save waiting for the lock holds the entry: the reader lets it go first.
    const bool locked = file->EntryFree() && file->TryLockForReading();
    if (locked) {
      // Taken under the lock, before anything is read: a save may have
      // ended since the open. It also refuses what is no regular file.
      errno = 0;
      if (!file->RemeasureForReading()) return FailedOpen(OpenFailure::kOpen);
      if (!recover) break;
      // A file its scan listed without a side file name beside it, and not
      // changed since, has no dead save to roll back (platform/folder_listing.h).
      if (const FolderListing* listing = ListingOfFile(path)) {
        if (listing->RulesOutSideFilesOf(file->ChangedAtNs())) return file;
      }
      // No save holds the file while the lock is held, so a side file found
      // now is a dead save's. Its roll-back takes the save lock, and the
      // read lock is taken again after it.
      RecoveryReport report;
      const Recovery recovered = RecoverInterruptedSave(*file, &report, &*file);
      if (recovered == Recovery::kFailed) return FailedOpen(OpenFailure::kRollBack);
      if (!report.found) break;
      // What is left under the names is no dead save's of this file
      // (another user's files): the lock is taken again, and the file read.
      if (recovered == Recovery::kDone && !report.changed) {
        recover = false;
        continue;
      }
      if (recovered == Recovery::kDone) continue;  // look again: the names are free now
    } else if (errno != EWOULDBLOCK && errno != EAGAIN) {
      // What can't be locked may be no regular file: that is the reason told.
      const int error = errno;
      if (file->RemeasureForReading()) errno = error;
      return FailedOpen(OpenFailure::kOpen);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      errno = EWOULDBLOCK;
      return FailedOpen(OpenFailure::kSaveUnderWay);
    }
    std::this_thread::sleep_for(kLockPoll);
  }
  return file;
}

bool File::LockForSave() {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  // Holding the entry, the save waits only for the readers already in.
  bool entered = false;
  for (;;) {
    errno = 0;
    if (!entered) entered = TryHoldEntry(true);
    if (TryLockForSave()) {
      if (entered) ReleaseEntry();
      return true;
    }
    if ((errno != EWOULDBLOCK && errno != EAGAIN) || std::chrono::steady_clock::now() >= deadline) {
      const int error = errno;
      if (entered) ReleaseEntry();
      errno = error;
      return false;
    }
    std::this_thread::sleep_for(kLockPoll);
  }
}

void SetWriteLimitForTesting(std::int64_t bytes) { writeLimit = bytes; }

bool WriteLimitSetForTesting() { return writeLimit >= 0; }

std::size_t AllowedBytes(std::size_t count) {
  if (writeLimit < 0) return count;
  auto allowed = static_cast<std::size_t>(std::min<std::int64_t>(writeLimit, static_cast<std::int64_t>(count)));
  writeLimit -= static_cast<std::int64_t>(allowed);
  return allowed;
}

bool CopyThroughBuffer(const File& from, std::int64_t fromOffset, File& to, std::int64_t toOffset,
                       std::int64_t length) {
  if (length < 0 || fromOffset < 0 || toOffset < 0) return false;
  // A length of 2.5 MiB goes as pieces of 1, 1 and 0.5 MiB; a zero length skips the loop and
  // succeeds.
  std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(length, 1 << 20)));
  while (length > 0) {
    auto piece = static_cast<std::size_t>(std::min<std::int64_t>(length, static_cast<std::int64_t>(buffer.size())));
    std::int64_t n = from.ReadAt(fromOffset, buffer.data(), piece);
    // Pieces already written stay in the destination on failure; undoing them is left to the
    // caller.
    if (n != static_cast<std::int64_t>(piece)) return false;
    if (!to.WriteAt(toOffset, buffer.data(), piece)) return false;
    fromOffset += n;
    toOffset += n;
    length -= n;
  }
  return true;
}

TemporaryNames::TemporaryNames(std::string stem) : stem_(std::move(stem)), state_(std::random_device{}()) {
  // One draw gives 32 bits, so two fill the state.
  state_ = (state_ << 32) ^ std::random_device{}();
}

std::string TemporaryNames::Next() {
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Each call seeds afresh from the next state, so a retry gets another name.
  std::mt19937_64 random(state_++);
  std::string name = stem_;
  for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof(kLetters) - 1)];
  return name + ".tmp";
}

File::File(File&& other) noexcept
    : ByteSource(other),
      fd_(other.fd_),
      name_(std::move(other.name_)),
      readOnlyLength_(other.readOnlyLength_),
      indexAtOpen_(other.indexAtOpen_),
      mayBeLink_(other.mayBeLink_),
      changedAtNs_(other.changedAtNs_),
      stampAtLock_(other.stampAtLock_),
      saveLockHeld_(other.saveLockHeld_) {
  other.fd_ = -1;
  other.saveLockHeld_ = false;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    ByteSource::operator=(other);
    fd_ = other.fd_;
    name_ = std::move(other.name_);
    readOnlyLength_ = other.readOnlyLength_;
    indexAtOpen_ = other.indexAtOpen_;
    mayBeLink_ = other.mayBeLink_;
    changedAtNs_ = other.changedAtNs_;
    stampAtLock_ = other.stampAtLock_;
    saveLockHeld_ = other.saveLockHeld_;
    other.fd_ = -1;
    other.saveLockHeld_ = false;
  }
  return *this;
}

// CreateBeside moves the locked target in afterwards.
ReplacementFile::ReplacementFile(File file, Path target, Path temp)
    : file_(std::move(file)), target_(std::move(target)), tempPath_(std::move(temp)), targetLock_(-1) {}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : file_(std::move(other.file_)),
      target_(std::move(other.target_)),
      tempPath_(std::move(other.tempPath_)),
      done_(other.done_),
      unnamed_(other.unnamed_),
      targetLock_(std::move(other.targetLock_)) {
  // Keeps the moved-from destructor from unlinking the temporary file.
  other.done_ = true;
}

}  // namespace audioinfo
