#include "platform/save_recovery.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/undo_journal.h"

namespace audioinfo {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

Path SideFile(const Path& folder, std::uint64_t index, const char* kind) {
  char name[48];
  std::snprintf(name, sizeof name, ".audioinfo-%llx.%s", static_cast<unsigned long long>(index), kind);
  return folder + kSeparator + name;
}

bool CopyBack(const File& journal, const UndoRegionInJournal& region, File& target) {
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::int64_t>(region.length, 1 << 20)));
  for (std::int64_t done = 0; done < region.length;) {
    auto n = static_cast<std::size_t>(std::min<std::int64_t>(region.length - done, static_cast<std::int64_t>(piece.size())));
    if (journal.ReadAt(region.journalOffset + done, piece.data(), n) != static_cast<std::int64_t>(n)) {
      if (errno == 0) errno = EIO;
      return false;
    }
    if (!target.WriteAt(region.offset + done, piece.data(), n)) return false;
    done += static_cast<std::int64_t>(n);
  }
  return true;
}

}  // namespace

SaveSideFiles SideFilesOf(const Path& name, const FileIdentity& identity) { return SideFilesOf(name, identity.index); }

SaveSideFiles SideFilesOf(const Path& name, std::uint64_t index) {
  SaveSideFiles side;
  side.target = SavePathOf(name);
  const Path folder = FolderOf(side.target);
  side.undo = SideFile(folder, index, "undo");
  side.fresh = SideFile(folder, index, "new");
  return side;
}

bool RollBackUndoJournal(const Path& undo, File& target) {
  auto journal = File::OpenAsIs(undo, File::Access::Read);
  if (!journal) return errno == ENOENT;  // another open rolled it back
  // Only the file's owner, an administrator or this user make journals for
  // it; anyone else's is not a save's and is left alone.
  if (!journal->MadeByTrustedUserFor(target)) return true;
  const auto checked = CheckUndoJournal(*journal);
  const auto identity = target.Identity();
  if (!checked || !identity || !checked->identity.SameFileAs(*identity)) {
    // Cut short before the save touched the file, or left for a file that
    // has since gone: nothing to put back.
    journal->Close();
    RemoveFile(undo);
    return true;
  }
  for (const UndoRegionInJournal& region : checked->regions) {
    if (!CopyBack(*journal, region, target)) return false;
  }
  if (!target.Truncate(checked->oldLength) || !target.SyncData()) return false;
  journal->Close();
  if (!RemoveFile(undo)) return false;
  SyncFolder(FolderOf(undo));
  return true;
}

bool RecoverInterruptedSave(const File& opened, bool* rolledBack) {
  if (rolledBack) *rolledBack = false;
  if (opened.Name().empty()) return true;
  // The index the open found names the side files; the whole identity is
  // asked for only when one of them is there.
  std::uint64_t index = opened.IndexAtOpen();
  if (index == 0) {
    const auto known = opened.Identity();
    if (!known) return true;
    index = known->index;
  }
  const int callersErrno = errno;
  const SaveSideFiles side = SideFilesOf(opened.Name(), index);
  const bool undo = PathExists(side.undo);
  const bool fresh = PathExists(side.fresh);
  if (!undo && !fresh) return true;
  const auto identity = opened.Identity();
  if (!identity) return true;

  // The lock is taken on a handle of its own, which writes when there is a
  // journal to roll back.
  auto target = File::OpenAsIs(side.target, undo ? File::Access::ReadWrite : File::Access::Read);
  if (!target && undo && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // Without write access the journal can be put back only by someone who
    // may write the file; until then the file is not to be read as it is.
    // A save's journal may be read by whoever may read the file: one that
    // can't be read, or is no save's, or is incomplete, or is another
    // file's, leaves the file as it is.
    const int denied = errno;
    auto journal = File::OpenAsIs(side.undo, File::Access::Read);
    auto reader = File::OpenAsIs(side.target, File::Access::Read);
    if (!journal || !reader || !journal->MadeByTrustedUserFor(*reader)) return true;
    const auto checked = CheckUndoJournal(*journal);
    if (!checked || !checked->identity.SameFileAs(*identity)) return true;
    if (!reader->TryLockForSave()) return true;  // a save under way will finish it
    errno = denied;
    return false;
  }
  if (!target || !target->TryLockForSave()) {
    errno = callersErrno;
    return true;  // a save under way holds the lock, or the file is gone
  }
  if (fresh) RemoveFile(side.fresh);
  if (!undo) {
    errno = callersErrno;
    return true;
  }
  if (rolledBack) *rolledBack = true;
  if (!RollBackUndoJournal(side.undo, *target)) return false;
  errno = callersErrno;
  return true;
}

}  // namespace audioinfo
