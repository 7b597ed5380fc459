#include "platform/file_patch.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/file_common.h"
#include "platform/patch_trim.h"
#include "platform/save_recovery.h"
#include "platform/save_sync.h"
#include "platform/undo_journal.h"

namespace audioinfo {
namespace {

WriteOutcome Failure(const char* operation) { return WriteOutcome::SystemError(errno != 0 ? errno : EIO, operation); }

// Whether the file holds the region's old bytes already (a write the
// failure refused never changed them: a file-size limit, say).
bool HoldsAlready(const File& file, const UndoRegion& region) {
  std::vector<std::uint8_t> now(region.bytes.size());
  return file.ReadAt(region.offset, now.data(), now.size()) == static_cast<std::int64_t>(now.size()) &&
         now == region.bytes;
}

// Puts the old bytes and length back; false when that failed too, as the
// failure that led here may stand in the way still.
bool Restore(File& file, const std::vector<UndoRegion>& saved, std::int64_t oldLength) {
  bool ok = true;
  for (const UndoRegion& region : saved) {
    ok = (file.WriteAt(region.offset, region.bytes.data(), region.bytes.size()) || HoldsAlready(file, region)) && ok;
  }
  return (file.Truncate(oldLength) || file.Size() == oldLength) && ok;
}

// Holds the file's save lock, and the journal while it exists.
class JournaledSave {
 public:
  explicit JournaledSave(File& file) : file_(file) {}
  ~JournaledSave() {
    if (!journalPath_.empty() && !keepJournal_) RemoveFile(journalPath_);
    if (locked_) file_.Unlock();
  }
  JournaledSave(const JournaledSave&) = delete;
  JournaledSave& operator=(const JournaledSave&) = delete;

  WriteOutcome Begin(const UndoJournal& journal) {
    RunBeforeSaveLockForTesting();
    errno = 0;
    if (!file_.LockForSave()) return Failure("waiting for another save of the file");
    locked_ = true;
    if (file_.Name().empty()) return WriteOutcome::Success();  // no name, no folder for a journal
    const SaveSideFiles side = SideFilesOf(file_.Name(), journal.identity);
    std::optional<File> created;
    Path path;
    for (const Path* name : {&side.undo, &side.undoAside}) {
      path = *name;
      errno = 0;
      created = File::CreateExclusive(path);
      if (created || errno != EEXIST) break;
      // Something has the name. A dead save's journal, found while holding
      // the lock: its roll-back changes bytes this save was planned from, so
      // the save stops here. One with nothing to put back goes; another
      // user's file stays, and the second name is tried.
      const RollBack found = RollBackUndoJournal(path, file_);
      if (found == RollBack::kFailed) return Failure("rolling back an interrupted save");
      if (found == RollBack::kRolledBack) {
        return WriteOutcome::SystemError(EAGAIN, "an interrupted save of the file was rolled back first");
      }
      if (found == RollBack::kNone) {
        errno = 0;
        created = File::CreateExclusive(path);
        if (created || errno != EEXIST) break;
      }
      errno = EEXIST;
    }
    if (!created && errno == EEXIST) {
      return WriteOutcome::SystemError(EEXIST, "another user's file has the name of the undo journal (" + path + ")");
    }
    if (!created) return Failure("creating the undo journal");
    journalPath_ = path;
    const std::vector<std::uint8_t> bytes = EncodeUndoJournal(journal);
    errno = 0;
    if (!created->ShareReadingLike(file_) || !created->WriteAt(0, bytes.data(), bytes.size())) {
      return Failure("writing the undo journal");
    }
    errno = 0;
    if (SavesSync() && (!created->SyncData() || !SyncFolder(FolderOf(path)))) {
      return Failure("syncing the undo journal");
    }
    if (!created->Close()) return Failure("writing the undo journal");
    return WriteOutcome::Success();
  }

  // The file's new bytes are complete: durable first, then the journal goes.
  WriteOutcome Finish() {
    const bool sync = SavesSync();
    errno = 0;
    if (sync && !file_.SyncData()) return Failure("syncing the file");
    if (journalPath_.empty()) return WriteOutcome::Success();
    errno = 0;
    if (!RemoveFile(journalPath_)) return Failure("removing the undo journal");
    const Path folder = FolderOf(journalPath_);
    journalPath_.clear();
    errno = 0;
    // The commit point: the new bytes stay, as without the journal nothing
    // could put the old ones back after a crash. Only their survival of a
    // power loss is in doubt.
    if (sync && !SyncFolder(folder)) return WriteOutcome::SavedNotSynced(errno != 0 ? errno : EIO, "syncing the folder");
    return WriteOutcome::Success();
  }

  // After a failure: once the old bytes are back and durable the journal
  // goes; when they could not be put back it stays for the next open.
  void Abandon(bool restored) {
    if (!restored || (SavesSync() && !file_.SyncData())) keepJournal_ = true;
  }

 private:
  File& file_;
  Path journalPath_;
  bool locked_ = false;
  bool keepJournal_ = false;
};

bool Overlap(const PatchPlan& plan) {
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
  for (const FilePatch& patch : plan.patches) {
    if (!patch.bytes.empty()) ranges.emplace_back(patch.offset, patch.offset + static_cast<std::int64_t>(patch.bytes.size()));
  }
  std::sort(ranges.begin(), ranges.end());
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].first < ranges[i - 1].second) return true;
  }
  return false;
}

}  // namespace

WriteOutcome ApplyFilePatches(File& file, const PatchPlan& asPlanned) {
  // A plan made from reads of this file that failed rests on bytes that
  // were never read.
  if (file.ioError() != 0) return WriteOutcome::SystemError(file.ioError(), "reading the file");
  if (const int error = ReadErrorSinceWatchBegan(); error != 0) return WriteOutcome::SystemError(error, "reading the file");
  errno = 0;
  const std::int64_t oldLength = file.Size();
  if (oldLength < 0) return Failure("reading the file's length");
  std::int64_t end = oldLength;
  for (const FilePatch& patch : asPlanned.patches) {
    if (patch.offset < 0) return WriteOutcome::Refused("a patch before the start of the file", ErrInvalidParameter);
    end = std::max(end, patch.offset + static_cast<std::int64_t>(patch.bytes.size()));
  }
  if (Overlap(asPlanned)) return WriteOutcome::Refused("patches that overlap", ErrInvalidParameter);
  const std::int64_t newLength = asPlanned.newLength >= 0 ? asPlanned.newLength : end;
  // Only the bytes that differ are journaled and written.
  PatchPlan plan = asPlanned;
  errno = 0;
  if (!TrimPatchesToChanges(file, oldLength, plan)) return Failure("reading the bytes to be replaced");

  // What the save overwrites within the old length, and what a shorter
  // length cuts off: the journal's regions.
  UndoJournal journal;
  journal.oldLength = oldLength;
  for (const FilePatch& patch : plan.patches) {
    const std::int64_t inFile = std::clamp<std::int64_t>(oldLength - patch.offset, 0,
                                                         static_cast<std::int64_t>(patch.bytes.size()));
    if (inFile > 0) journal.regions.push_back({patch.offset, std::vector<std::uint8_t>(static_cast<std::size_t>(inFile))});
  }
  if (newLength < oldLength) {
    // The cut-off part, less what patches already keep.
    std::vector<std::pair<std::int64_t, std::int64_t>> kept;
    for (const UndoRegion& region : journal.regions) {
      kept.emplace_back(region.offset, region.offset + static_cast<std::int64_t>(region.bytes.size()));
    }
    std::sort(kept.begin(), kept.end());
    std::int64_t from = newLength;
    auto addCut = [&](std::int64_t to) {
      if (to > from) journal.regions.push_back({from, std::vector<std::uint8_t>(static_cast<std::size_t>(to - from))});
    };
    for (const auto& [start, stop] : kept) {
      if (stop <= from) continue;
      addCut(std::min(start, oldLength));
      from = std::max(from, stop);
    }
    addCut(oldLength);
  }
  if (journal.regions.empty() && plan.patches.empty() && newLength == oldLength) return WriteOutcome::Success();
  for (UndoRegion& region : journal.regions) {
    errno = 0;
    if (file.ReadAt(region.offset, region.bytes.data(), region.bytes.size()) !=
        static_cast<std::int64_t>(region.bytes.size())) {
      return Failure("reading the bytes to be replaced");
    }
  }
  errno = 0;
  const auto identity = file.Identity();
  if (!identity) return Failure("reading the file's identity");
  journal.identity = *identity;

  JournaledSave save(file);
  if (WriteOutcome begun = save.Begin(journal); !begun.ok()) return begun;

  // Growth first: the bytes beyond the old end, then the rest in place.
  std::vector<const FilePatch*> order;
  for (const FilePatch& patch : plan.patches) order.push_back(&patch);
  std::stable_partition(order.begin(), order.end(), [&](const FilePatch* p) {
    return p->offset + static_cast<std::int64_t>(p->bytes.size()) > oldLength;
  });
  auto undo = [&](WriteOutcome failed) {
    save.Abandon(Restore(file, journal.regions, oldLength));
    return failed;
  };
  for (const FilePatch* patch : order) {
    errno = 0;
    if (!file.WriteAt(patch->offset, patch->bytes.data(), patch->bytes.size())) return undo(Failure("writing"));
  }
  errno = 0;
  if (newLength != end && !file.Truncate(newLength)) return undo(Failure("setting the file's length"));
  WriteOutcome finished = save.Finish();
  if (!finished.ok()) return undo(finished);
  return finished;
}

}  // namespace audioinfo
