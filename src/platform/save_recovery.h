// What a save keeps beside the file it saves, and the roll-back of what a
// save that died left there.
//
// Both side files are named from the file's identity, so the names stay
// short whatever the file's name, and the next open finds them under any
// name of the file in its folder. A save holds the file's save lock
// (File::TryLockForSave) from before it makes a side file until after it
// removed it; a side file of an unlocked file is therefore a dead save's.
//
// A journal is removed only when its roll-back was written and synced, or
// when it is shown to hold nothing to put back (cut short before the save
// touched the file, or made for a file that is gone). Any failure to read or
// apply it leaves it in place for the next open. A file under a side name
// that another user made is never applied and never removed: saves use the
// second name beside it (the "aside" names) instead.
#pragma once

#include <string_view>

#include "platform/file.h"

namespace audioinfo {

// Every side file's name starts so (then the file's index and its kind).
inline constexpr std::string_view kSideFilePrefix = ".audioinfo-";

struct SaveSideFiles {
  Path target;      // the file saved (a final link followed)
  Path undo;        // the undo journal of an in-place save
  Path fresh;       // a replacement's name just before it takes the file's place
  Path undoAside;   // the journal's name when another user's file has the first
  Path freshAside;  // the replacement's name when another user's file has the first
};

SaveSideFiles SideFilesOf(const Path& name, const FileIdentity& identity);
SaveSideFiles SideFilesOf(const Path& name, std::uint64_t index);
// The side files of an open file: its name is taken as the target when the
// open showed it is no link (no question to the system for it).
SaveSideFiles SideFilesOf(const File& opened, std::uint64_t index);

enum class Recovery {
  kDone,          // nothing was left, or what was left is dealt with
  kSaveUnderWay,  // another handle holds the file's save lock
  kFailed         // a journal waits that could not be rolled back; errno tells why
};

struct RecoveryReport {
  bool found = false;        // a side file was there (the held read lock was let go)
  bool changed = false;      // a journal was put back, or a dead save's file removed
  bool rolledBack = false;   // a journal was put back
};

// Called for every file File::Open opens: when a dead save of it left an
// undo journal, its old bytes and length are put back (synced) and the
// journal removed; a dead replacement's file is removed. heldReadLock, when
// given, is the caller's handle holding the read lock: it is let go once a
// side file is found, as the roll-back needs the save lock.
Recovery RecoverInterruptedSave(const File& opened, RecoveryReport* report = nullptr, File* heldReadLock = nullptr);

enum class RollBack {
  kNone,        // no journal under the name, or one with nothing to put back (removed)
  kRolledBack,  // the old bytes are back and synced, the journal removed
  kForeign,     // another user's file has the name: left alone
  kFailed       // the journal could not be read or applied; it stays (errno tells why)
};

// Puts back what the journal holds into target, which the caller opened for
// writing and holds the save lock of; syncs, then removes the journal.
RollBack RollBackUndoJournal(const Path& undo, File& target);

// The name a new replacement gets beside the target (whose save lock the
// caller holds): the first side name, or the aside one when another user's
// file has the first. A dead save's file under it is removed. None when
// both are taken by others' files (errno EEXIST) or the system failed.
std::optional<Path> ReplacementSideName(const SaveSideFiles& side, const File& target);

}  // namespace audioinfo
