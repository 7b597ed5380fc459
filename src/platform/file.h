// Files: an RAII handle over a POSIX descriptor with positioned reads and
// writes, and the replacement of a file by a fully written temporary file.
//
// Saves leave nothing half done behind them. An in-place save keeps an undo
// journal beside the file while it patches (platform/file_patch.h); a
// replacement is written where no name shows it until it takes the file's
// place. Opening a file rolls back what a save that died left (an undo
// journal, a replacement that never took the file's place), so every open
// sees the complete old or the complete new file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "audioinfo/types.h"
#include "platform/byte_source.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// What stays the same for a file under every name it has: the volume, the
// file's number on it and, where the file system keeps it, its birth time.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t birth = 0;  // 0 where unknown; then it matches any
  bool SameFileAs(const FileIdentity& other) const {
    return volume == other.volume && index == other.index &&
           (birth == 0 || other.birth == 0 || birth == other.birth);
  }
};

// A file as it was at one moment: which file, its length and when it was
// last written. Two stamps that are equal tell that the file was not written
// between them (as far as the file system's clock tells).
struct FileStamp {
  FileIdentity identity;
  std::int64_t size = -1;
  std::uint64_t modified = 0;  // nanoseconds since the epoch, or the system's own unit
  bool SameAs(const FileStamp& other) const {
    return identity.SameFileAs(other.identity) && size == other.size && modified == other.modified;
  }
};

class File final : public ByteSource {
 public:
  enum class Access { Read, ReadWrite };

  // Opens an existing regular file. Directories, FIFOs and devices are refused,
  // and opening never blocks. A save of the file that died half way is rolled
  // back first; when that can't be done (the caller may not write the file)
  // the open fails, and errno says why.
  static std::optional<File> Open(const Path& path, Access access);
  // Opens as Open does, without looking for a dead save's leftovers: for the
  // save machinery's own files.
  static std::optional<File> OpenAsIs(const Path& path, Access access);
  // Opens for reading a file's whole state: waits (briefly) until no save of
  // the file is under way, rolls back a dead one, and holds the read lock
  // until the file is closed, so no save in place starts while it is read.
  // None when the open or the roll-back failed (errno tells why) or a save
  // held the file for the whole wait (errno EWOULDBLOCK); LastOpenFailure()
  // tells which.
  static std::optional<File> OpenForReading(const Path& path);
  // Creates a new file that no one else may open while it is being written
  // (mode 0600 on POSIX); fails when the name exists, a link included.
  static std::optional<File> CreateExclusive(const Path& path);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Length in bytes, -1 on error. A file opened for reading only keeps the
  // length it had when it was opened.
  std::int64_t Size() const override;
  // Reads up to count bytes at offset: the count read (short at the end), -1 on error.
  // Nothing is asked of the system for bytes at or past the end.
  std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) const override;
  // The name the file was opened by.
  const Path& Name() const override { return name_; }
  // Writes all count bytes at offset; false on any failure.
  bool WriteAt(std::int64_t offset, const void* buffer, std::size_t count);
  bool Truncate(std::int64_t length);
  bool Sync();
  // Makes the file's bytes and length durable, not necessarily its times.
  bool SyncData();
  // Closes the descriptor; false when the close reported an error.
  bool Close();

  // The file's identity; none when the system can't tell it.
  std::optional<FileIdentity> Identity() const;
  // The file's identity, length and last write time now; none when the
  // system can't tell them.
  std::optional<FileStamp> Stamp() const;
  // Takes the lock that saves of this file hold while they run; false at once
  // (errno EWOULDBLOCK) when another handle holds it, its read lock
  // included. It goes with the handle: when the file is closed or its
  // process dies.
  bool TryLockForSave();
  // The same, waiting a short while for readers and other saves to finish.
  bool LockForSave();
  // The shared lock of a reader: false at once (errno EWOULDBLOCK) while a
  // save holds the file.
  bool TryLockForReading();
  // Lets go of either lock.
  void Unlock();
  // The entry to the locks: a save that waits holds it exclusively, so no
  // new reader takes the read lock ahead of it (readers ask EntryFree before
  // they take theirs). False at once (errno EWOULDBLOCK) when held
  // against the caller; exclusively only on a handle open for writing.
  bool TryHoldEntry(bool exclusive);
  void ReleaseEntry();
  // Whether no save waits at the entry (a reader then takes its read lock):
  // one question to the system where it can tell without taking the entry.
  // False (errno EWOULDBLOCK) while one waits.
  bool EntryFree();
  // True when the file could be a save's leftover of the given file: made by
  // this user, by an administrator, or by the given file's owner; none when
  // the system could not tell (errno says why).
  std::optional<bool> MadeByTrustedUserFor(const File& target) const;
  // Lets those read this file who may read the given one, and no others
  // (POSIX permission bits; nothing on Windows).
  bool ShareReadingLike(const File& target);

  int descriptor() const { return fd_; }
  // The file's index (inode) as its open found it; 0 when not known.
  std::uint64_t IndexAtOpen() const { return indexAtOpen_; }
  // False when the open showed that the name's last part is no link (the
  // save's files are then beside the name); true when it was a link or
  // that is not known.
  bool MayBeLink() const { return mayBeLink_; }
  // The file's last change (of its bytes or its attributes) by the system
  // clock, in nanoseconds, as the last taking of the length anew for reading
  // saw it; -1 when not known.
  std::int64_t ChangedAtNs() const { return changedAtNs_; }
  // The stamp the read lock's taking of the length saw: the file as it is
  // read (no save in place changes it while the lock is held); none when not
  // taken.
  const std::optional<FileStamp>& StampAtLock() const { return stampAtLock_; }

 private:
  explicit File(int fd, Path name = {}) : fd_(fd), name_(std::move(name)) {}
  // Opens for reading without asking what the file is: OpenForReading's
  // RemeasureForReading under the read lock tells that, and refuses what is
  // not a regular file.
  static std::optional<File> OpenToLockForReading(const Path& path);
  // The length the system tells now.
  std::int64_t MeasuredLength() const;
  // Takes the length a read-only handle keeps anew (after its read lock was
  // taken, a save may have changed it since the open); false on error, and
  // (errno EISDIR or EINVAL) when the file is no regular file.
  bool RemeasureForReading();
  friend class ReplacementFile;

  int fd_ = -1;
  Path name_;
  // The length of a file opened for reading only, taken when it was opened
  // (-1 otherwise): reads stop there without asking the system again.
  std::int64_t readOnlyLength_ = -1;
  std::uint64_t indexAtOpen_ = 0;
  bool mayBeLink_ = true;
  std::int64_t changedAtNs_ = -1;
  std::optional<FileStamp> stampAtLock_;
  // Whether this handle holds the save lock. Windows' byte-range locks don't
  // nest, so a save that locked the file (ReplacementFile) may hand the
  // handle on to one that locks it again (ApplyFilePatches); flock does nest.
  bool saveLockHeld_ = false;
};

// The stamp of the regular file a path names; none when there is none.
std::optional<FileStamp> StampOfFile(const Path& path);

// The length of a regular file, -1 when it can't be opened for reading.
std::int64_t MeasureFileLength(const Path& path);

// Makes a read-only file writable before it is rewritten: on Windows every
// attribute is cleared, on POSIX systems the owner gets write permission.
// Failures are ignored.
void ClearReadOnlyMark(const Path& path);

// The name a save writes through: a symbolic link at the end of the path is
// followed to the file it names, whose folder holds the save's own files.
Path SavePathOf(const Path& path);
// The folder part of a path ("." when there is none) and its last part.
Path FolderOf(const Path& path);
Path LastPartOf(const Path& path);
bool PathExists(const Path& path);
// Whether something has the name (a link included); none when the system
// could not tell (errno says why).
std::optional<bool> NameTaken(const Path& path);
// Removes a file; true when it is gone (also when there was none).
bool RemoveFile(const Path& path);
// Makes a folder's entries (new, renamed, removed names) durable.
bool SyncFolder(const Path& folder);

// Copies length bytes from one file to another, in the kernel where it can.
bool CopyFileRange(const File& from, std::int64_t fromOffset, File& to, std::int64_t toOffset,
                   std::int64_t length);

// A new file beside a target that takes the target's place only once it is
// wholly written. Until Commit succeeds the target is untouched; a
// replacement that is not committed is removed, and one whose process died
// is removed by the next open of the target. Only a target the caller may
// open for writing is replaced, and only by one save at a time.
class ReplacementFile {
 public:
  // A temporary file in the target's directory, unnamed where the file
  // system allows (else under a short name made from the target's
  // identity); none when it can't be created or the target can't be opened
  // for writing, with errno telling why.
  static std::optional<ReplacementFile> CreateBeside(const Path& target);

  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) = delete;
  ReplacementFile(const ReplacementFile&) = delete;
  ~ReplacementFile();

  File& file() { return file_; }
  // The name the new file has, or is given just before it takes the target's place.
  const Path& temporaryPath() const { return tempPath_; }

  // Gives the temporary file the target's owner, group, extended attributes
  // and permission bits, syncs it (unless saves skip syncs:
  // platform/save_sync.h), renames it over the target in one step and syncs
  // the folder. A failure before the rename leaves the target and removes
  // the temporary file; one after it (the folder's sync) is "saved, but not
  // synced". A target with other links is not replaced: the new bytes go
  // into it in place, under an undo journal, so every link keeps them.
  WriteOutcome Commit();

 private:
  ReplacementFile(File file, Path target, Path temp);

  File file_;
  Path target_;
  Path tempPath_;
  bool done_ = false;
  bool unnamed_ = false;  // the new file has no name until Commit links it
  File targetLock_;       // the target, held open with its save lock
};

// Why the calling thread's last File::Open or OpenForReading failed.
enum class OpenFailure {
  kNone,
  kOpen,         // the file could not be opened (errno)
  kRollBack,     // a dead save's journal could not be rolled back (errno)
  kSaveUnderWay  // a save held the file for the whole wait
};
OpenFailure LastOpenFailure();

// Test seam: after this many more bytes have been written through File, every
// write fails, as on a full disk. A negative value turns it off.
void SetWriteLimitForTesting(std::int64_t bytes);

}  // namespace audioinfo
