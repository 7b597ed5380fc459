// What a save keeps beside the file it saves, and the roll-back of what a
// save that died left there.
//
// Both side files are named from the file's identity, so the names stay
// short whatever the file's name, and the next open finds them under any
// name of the file in its folder. A save holds the file's save lock
// (File::TryLockForSave) from before it makes a side file until after it
// removed it; a side file of an unlocked file is therefore a dead save's.
#pragma once

#include "platform/file.h"

namespace audioinfo {

struct SaveSideFiles {
  Path target;  // the file saved (a final link followed)
  Path undo;    // the undo journal of an in-place save
  Path fresh;   // a replacement's name just before it takes the file's place
};

SaveSideFiles SideFilesOf(const Path& name, const FileIdentity& identity);
SaveSideFiles SideFilesOf(const Path& name, std::uint64_t index);

// Called for every file File::Open opens: when a dead save of it left an
// undo journal, its old bytes and length are put back (synced) and the
// journal removed; a dead replacement's file is removed. False when a
// journal waits that can't be rolled back (errno tells why); true otherwise,
// also while another save of the file holds its lock.
// rolledBack tells whether a journal was found and dealt with.
bool RecoverInterruptedSave(const File& opened, bool* rolledBack = nullptr);

// Puts back what the journal holds into target, which the caller opened for
// writing and holds the save lock of; syncs, then removes the journal. An
// incomplete journal (a save that died before it touched the file) or one
// of another file is only removed. False when the file could not be put
// back; the journal then stays for the next open.
bool RollBackUndoJournal(const Path& undo, File& target);

}  // namespace audioinfo
