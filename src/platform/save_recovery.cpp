#include "platform/save_recovery.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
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
  char name[32];
  std::snprintf(name, sizeof name, "%llx.%s", static_cast<unsigned long long>(index), kind);
  return folder + kSeparator + std::string(kSideFilePrefix) + name;
}

bool CopyBack(const File& journal, const UndoRegionInJournal& region, File& target) {
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::int64_t>(region.length, 1 << 20)));
  for (std::int64_t done = 0; done < region.length;) {
    auto n = static_cast<std::size_t>(std::min<std::int64_t>(region.length - done, static_cast<std::int64_t>(piece.size())));
    errno = 0;
    if (journal.ReadAt(region.journalOffset + done, piece.data(), n) != static_cast<std::int64_t>(n)) {
      if (errno == 0) errno = EIO;
      return false;
    }
    errno = 0;
    if (!target.WriteAt(region.offset + done, piece.data(), n)) {
      if (errno == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::int64_t>(n);
  }
  return true;
}

SaveSideFiles SideFilesOfTarget(const Path& target, std::uint64_t index) {
  SaveSideFiles side;
  side.target = target;
  const Path folder = FolderOf(side.target);
  side.undo = SideFile(folder, index, "undo");
  side.fresh = SideFile(folder, index, "new");
  side.undoAside = SideFile(folder, index, "2.undo");
  side.freshAside = SideFile(folder, index, "2.new");
  return side;
}

RollBack Failed() {
  if (errno == 0) errno = EIO;
  return RollBack::kFailed;
}

// Removes a dead replacement's file under the name, unless another user made it.
bool RemoveLeftover(const Path& name, const File& target, bool* foreign) {
  *foreign = false;
  auto leftover = File::OpenAsIs(name, File::Access::Read);
  if (!leftover) return errno == ENOENT || errno == EINVAL || errno == EISDIR;
  const auto trusted = leftover->MadeByTrustedUserFor(target);
  if (!trusted) return false;
  leftover->Close();
  if (!*trusted) {
    *foreign = true;
    return true;
  }
  return RemoveFile(name);
}

}  // namespace

std::optional<Path> ReplacementSideName(const SaveSideFiles& side, const File& target) {
  for (const Path* name : {&side.fresh, &side.freshAside}) {
    bool foreign = false;
    errno = 0;
    if (!RemoveLeftover(*name, target, &foreign)) {
      if (errno == 0) errno = EIO;
      return std::nullopt;
    }
    if (!foreign) return *name;
  }
  errno = EEXIST;
  return std::nullopt;
}

SaveSideFiles SideFilesOf(const Path& name, const FileIdentity& identity) { return SideFilesOf(name, identity.index); }

SaveSideFiles SideFilesOf(const Path& name, std::uint64_t index) { return SideFilesOfTarget(SavePathOf(name), index); }

SaveSideFiles SideFilesOf(const File& opened, std::uint64_t index) {
  return opened.MayBeLink() ? SideFilesOf(opened.Name(), index) : SideFilesOfTarget(opened.Name(), index);
}

RollBack RollBackUndoJournal(const Path& undo, File& target) {
  errno = 0;
  auto journal = File::OpenAsIs(undo, File::Access::Read);
  if (!journal) {
    if (errno == ENOENT) return RollBack::kNone;  // another open rolled it back
    // A folder or a device under the name is no save's journal.
    if (errno == EISDIR || errno == EINVAL) return RollBack::kForeign;
    return Failed();
  }
  // Only the file's owner, an administrator or this user make journals for
  // it; anyone else's is not a save's and is left alone.
  errno = 0;
  const auto trusted = journal->MadeByTrustedUserFor(target);
  if (!trusted) return Failed();
  if (!*trusted) return RollBack::kForeign;
  const auto checked = CheckUndoJournal(*journal);
  // A journal that could not be read is not shown to be anything.
  if (!checked && journal->ioError() != 0) {
    errno = journal->ioError();
    return RollBack::kFailed;
  }
  errno = 0;
  const auto identity = target.Identity();
  if (!identity) return Failed();
  if (!checked || !checked->identity.SameFileAs(*identity)) {
    // Cut short before the save touched the file (a journal is complete and
    // synced before the first byte of the file changes), or left for a file
    // that has since gone: nothing to put back.
    journal->Close();
    errno = 0;
    return RemoveFile(undo) ? RollBack::kNone : Failed();
  }
  for (const UndoRegionInJournal& region : checked->regions) {
    if (!CopyBack(*journal, region, target)) return Failed();
  }
  errno = 0;
  if (!target.Truncate(checked->oldLength) || !target.SyncData()) return Failed();
  journal->Close();
  errno = 0;
  if (!RemoveFile(undo)) return Failed();
  SyncFolder(FolderOf(undo));
  return RollBack::kRolledBack;
}

Recovery RecoverInterruptedSave(const File& opened, RecoveryReport* report, File* heldReadLock) {
  RecoveryReport ignored;
  RecoveryReport& told = report ? *report : ignored;
  told = {};
  if (opened.Name().empty()) return Recovery::kDone;
  const int callersErrno = errno;
  auto fail = [] {
    if (errno == 0) errno = EIO;
    return Recovery::kFailed;
  };
  // The index the open found names the side files; the whole identity is
  // asked for only when one of them is there.
  std::uint64_t index = opened.IndexAtOpen();
  if (index == 0) {
    errno = 0;
    const auto known = opened.Identity();
    if (!known) return fail();
    index = known->index;
  }
  const SaveSideFiles side = SideFilesOf(opened, index);
  errno = 0;
  const auto undo = NameTaken(side.undo);
  if (!undo) return fail();
  const auto fresh = NameTaken(side.fresh);
  if (!fresh) return fail();
  if (!*undo && !*fresh) {
    errno = callersErrno;
    return Recovery::kDone;
  }
  told.found = true;
  if (heldReadLock) heldReadLock->Unlock();
  errno = 0;
  const auto identity = opened.Identity();
  if (!identity) return fail();

  // The lock is taken on a handle of its own, which writes when there is a
  // journal to roll back.
  errno = 0;
  auto target = File::OpenAsIs(side.target, *undo ? File::Access::ReadWrite : File::Access::Read);
  if (!target && *undo && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // Without write access the journal can be put back only by someone who
    // may write the file; until then the file is not to be read as it is.
    // Another user's file under the name, an incomplete journal or another
    // file's leaves the file as it is.
    const int denied = errno;
    auto reader = File::OpenAsIs(side.target, File::Access::Read);
    if (!reader) return fail();
    if (!reader->TryLockForSave()) return errno == EWOULDBLOCK ? Recovery::kSaveUnderWay : fail();
    for (const Path* name : {&side.undo, &side.undoAside}) {
      errno = 0;
      auto journal = File::OpenAsIs(*name, File::Access::Read);
      if (!journal) {
        // One this reader may not read is no save's: saves make their
        // journals readable to the file's readers.
        if (errno == ENOENT || errno == EISDIR || errno == EINVAL || errno == EACCES || errno == EPERM) continue;
        return fail();
      }
      const auto trusted = journal->MadeByTrustedUserFor(*reader);
      if (!trusted) return fail();
      if (!*trusted) continue;
      const auto checked = CheckUndoJournal(*journal);
      if (!checked && journal->ioError() != 0) {
        errno = journal->ioError();
        return Recovery::kFailed;
      }
      if (!checked || !checked->identity.SameFileAs(*identity)) break;
      errno = denied;
      return Recovery::kFailed;
    }
    errno = callersErrno;
    return Recovery::kDone;
  }
  if (!target) {
    if (errno == ENOENT) {  // the file is gone
      errno = callersErrno;
      return Recovery::kDone;
    }
    return fail();
  }
  errno = 0;
  if (!target->TryLockForSave()) return errno == EWOULDBLOCK ? Recovery::kSaveUnderWay : fail();
  if (*fresh) {
    // A leftover replacement is garbage, not damage: one that can't be
    // removed leaves the file as it is.
    bool foreign = false;
    if (RemoveLeftover(side.fresh, *target, &foreign) && foreign) {
      RemoveLeftover(side.freshAside, *target, &foreign);
    } else if (!foreign) {
      told.changed = true;  // the first name is free now
    }
  }
  if (!*undo) {
    errno = callersErrno;
    return Recovery::kDone;
  }
  RollBack rolled = RollBackUndoJournal(side.undo, *target);
  bool aside = false;
  if (rolled == RollBack::kForeign) {
    aside = true;
    rolled = RollBackUndoJournal(side.undoAside, *target);
  }
  if (rolled == RollBack::kFailed) return Recovery::kFailed;
  told.rolledBack = rolled == RollBack::kRolledBack;
  // The first name's journal gone (put back or shown to hold nothing), or one under the second.
  if (told.rolledBack || (rolled == RollBack::kNone && !aside)) told.changed = true;
  errno = callersErrno;
  return Recovery::kDone;
}

}  // namespace audioinfo
