// What one listing of a folder tells the reads of its files about save side
// files, so that a scan, which lists each folder anyway, asks nothing more
// of the system per file.
//
// A read looks for a dead save's side files (platform/save_recovery.h)
// before it reads. For a file its scan listed, that look is already done
// when the listing held no side file name and the file was not changed since
// the listing began: a save makes its journal before it touches the file, so
// a save that died after the listing changed the file (its change time, set
// by this machine's clock, is later), and one that died before it left its
// journal in the listing. No save is under way while the reader holds its
// read lock. The change time comes from the length the read takes anew under
// that lock: no system call of its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "audioinfo/types.h"

namespace audioinfo {

struct FolderListing {
  std::int64_t startedNs = 0;      // the system clock when the listing began
  std::int64_t clockOffsetNs = 0;  // the system clock less the steady clock then: shows a step of the clock
  bool sideFileSeen = false;       // a save's side file name was listed
  bool timesTrusted = false;       // the folder's file system stamps change times with this machine's clock

  // Whether a file listed here, last changed at changedNs (the system clock,
  // -1 when unknown), can have no dead save's side file: none was listed, and
  // the file was not changed since the listing began.
  bool RulesOutSideFilesOf(std::int64_t changedNs) const;
};

// Starts the listing of the folder open as folderDescriptor (POSIX): the
// clocks now, and whether its file system's change times can be trusted.
FolderListing StartFolderListing(int folderDescriptor);
// Notes a name the listing met.
void NoteListedName(FolderListing& listing, std::string_view name);

// While it lives, the calling thread's File::OpenForReading of exactly path
// (a regular file under the folder, not a link) takes the listing's word.
class ListedFileScope {
 public:
  ListedFileScope(const Path& path, const FolderListing& listing);
  ~ListedFileScope();
  ListedFileScope(const ListedFileScope&) = delete;
  ListedFileScope& operator=(const ListedFileScope&) = delete;

 private:
  const Path* previousPath_;
  const FolderListing* previousListing_;
};

// The listing the calling thread was given for path; null when none.
const FolderListing* ListingOfFile(const Path& path);

// Whether the file system of the open folder stamps change times with this
// machine's clock (local disks and memory); false where it can't be told.
bool ChangeTimesFromThisClock(int folderDescriptor);

}  // namespace audioinfo
