// The save lock held over a whole save: taken before the writer reads what
// it plans from, let go once the save is done. The plan and the write see
// the same bytes, as no other save of the file runs between them.
//
// Writers open the file again by its name, each on a handle of its own, and
// take the save lock on it as they always did. A handle of the file that the
// calling thread's held lock covers has that lock already: File's lock calls
// succeed on it at once, and its open looks for no dead save's leftovers
// (they were dealt with under the lock). Other threads and processes find
// the file locked, as they would during any save.
#pragma once

#include <optional>

#include "platform/file.h"
#include "platform/write_outcome.h"

namespace audioinfo {

class HeldSaveLock {
 public:
  // Opens the file the path names for writing and takes its save lock,
  // waiting as File::LockForSave does. When the name names another file once
  // the lock is had (a save by copy replaced it meanwhile), that one is
  // locked instead. A dead save's journal found under the lock is rolled
  // back before anything is planned.
  explicit HeldSaveLock(const Path& path);
  ~HeldSaveLock();
  HeldSaveLock(const HeldSaveLock&) = delete;
  HeldSaveLock& operator=(const HeldSaveLock&) = delete;

  // Whether the lock is held; when not, either the file could not be opened
  // for writing (the writer then tells why, as without the lock) or failure()
  // says why the save can't go on.
  bool held() const { return file_.has_value() && !failure_; }
  const std::optional<WriteOutcome>& failure() const { return failure_; }
  // The locked file's stamp now; none when the system can't tell it.
  std::optional<FileStamp> Stamp() const;

  // The identity of the file this thread's held lock covers, or null.
  static const FileIdentity* CoveredByThisThread();

 private:
  std::optional<File> file_;
  std::optional<WriteOutcome> failure_;
  FileIdentity identity_;
  const HeldSaveLock* outer_ = nullptr;
};

}  // namespace audioinfo
