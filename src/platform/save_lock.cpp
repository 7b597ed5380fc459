#include "platform/save_lock.h"

#include <cerrno>

#include "platform/save_recovery.h"

namespace audioinfo {
namespace {

thread_local const HeldSaveLock* heldByThisThread = nullptr;

// How often the name may turn out to name a new file (another save's
// replacement) before the save gives up waiting.
constexpr int kMostReplacements = 8;

constexpr const char* kWaiting = "waiting for another save of the file";

}  // namespace

HeldSaveLock::HeldSaveLock(const Path& path) {
  for (int attempt = 0; attempt < kMostReplacements; ++attempt) {
    errno = 0;
    std::optional<File> file = File::OpenAsIs(path, File::Access::ReadWrite);
    if (!file) return;  // the writer's own open tells why
    errno = 0;
    if (!file->LockForSave()) {
      failure_ = WriteOutcome::SystemError(errno != 0 ? errno : EWOULDBLOCK, kWaiting);
      return;
    }
    // A save by copy that ended while this one waited left the lock on a
    // file the name no longer names: its replacement is the file to save.
    errno = 0;
    const std::optional<FileIdentity> locked = file->Identity();
    const std::optional<FileStamp> named = locked ? StampOfFile(path) : std::nullopt;
    if (!named) {
      if (locked && errno == ENOENT) return;  // gone meanwhile: the writer's own open tells so
      failure_ = WriteOutcome::SystemError(errno != 0 ? errno : EIO, "reading the file's identity");
      return;
    }
    if (!named->identity.SameFileAs(*locked)) continue;
    identity_ = *locked;
    file_ = std::move(file);
    break;
  }
  if (!file_) {
    failure_ = WriteOutcome::SystemError(EWOULDBLOCK, kWaiting);
    return;
  }
  outer_ = heldByThisThread;
  heldByThisThread = this;
  // Holding the lock, a journal beside the file is a dead save's: the plan
  // is made from the file it put back.
  errno = 0;
  if (RecoverInterruptedSave(*file_) == Recovery::kFailed) {
    failure_ = WriteOutcome::SystemError(errno != 0 ? errno : EIO, "an interrupted save could not be rolled back");
  }
}

HeldSaveLock::~HeldSaveLock() {
  if (!file_) return;
  heldByThisThread = outer_;
  const int saved = errno;
  file_->Unlock();
  file_->Close();
  errno = saved;
}

std::optional<FileStamp> HeldSaveLock::Stamp() const { return file_ ? file_->Stamp() : std::nullopt; }

const FileIdentity* HeldSaveLock::CoveredByThisThread() {
  return heldByThisThread ? &heldByThisThread->identity_ : nullptr;
}

}  // namespace audioinfo
