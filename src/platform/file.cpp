#include "platform/file.h"
#include "platform/file_common.h"
#include "platform/save_recovery.h"
#include "platform/save_sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/file_patch.h"
#include "platform/folder_listing.h"
#include "platform/linked_file_rewrite.h"

namespace audioinfo {
namespace {

// Runs a cleanup step without letting it change errno, which tells why the
// step before it failed.
template <typename F>
void KeepingErrno(F step) {
  int saved = errno;
  step();
  errno = saved;
}

// Opens a name without blocking, and tells whether its last part was a
// link. The open that follows no link tells that without a question of its
// own; a link costs a second open.
int OpenName(const Path& path, int flags, bool& link) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  link = false;
  int fd = ::open(path.c_str(), flags | O_NOFOLLOW);
  if (fd < 0 && errno == ELOOP) {
    link = true;
    fd = ::open(path.c_str(), flags);
  }
  return fd;
}

// The errno that refuses a file of the mode: not a regular file.
int NotRegularError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EINVAL; }

// Opens a regular file, and tells what fstat said of it and whether the
// name's last part was a link.
int OpenRegularFile(const Path& path, int flags, struct stat& st, bool& link) {
  int fd = OpenName(path, flags, link);
  if (fd < 0) return -1;
  st = {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int error = errno;
    ::close(fd);
    errno = st.st_mode == 0 ? error : NotRegularError(st.st_mode);
    return -1;
  }
  // The flag that kept a FIFO from blocking the open stays: it changes
  // nothing for the reads and writes of a regular file.
  return fd;
}

}  // namespace


std::optional<File> File::OpenAsIs(const Path& path, Access access) {
  struct stat st {};
  bool link = true;
  int fd = OpenRegularFile(path, access == Access::Read ? O_RDONLY : O_RDWR, st, link);
  if (fd < 0) return std::nullopt;
  File file(fd, path);
  file.mayBeLink_ = link;
  // What the open's fstat told serves the length and the file's index: no
  // second question to the system for either.
  if (access == Access::Read) file.readOnlyLength_ = st.st_size;
  file.indexAtOpen_ = static_cast<std::uint64_t>(st.st_ino);
  return file;
}

std::optional<File> File::OpenToLockForReading(const Path& path) {
  bool link = true;
  int fd = OpenName(path, O_RDONLY, link);
  if (fd < 0) return std::nullopt;
  File file(fd, path);
  file.mayBeLink_ = link;
  // The length, index and kind come with the first taking of the length
  // under the read lock (RemeasureForReading): no question of their own.
  file.readOnlyLength_ = 0;
  return file;
}

std::optional<File> File::CreateExclusive(const Path& path) {
  // O_EXCL with O_CREAT also refuses a symbolic link of that name.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::nullopt;
  return File(fd, path);
}

File::~File() { Close(); }

std::int64_t File::Size() const {
  if (fd_ >= 0 && readOnlyLength_ >= 0) return readOnlyLength_;
  return MeasuredLength();
}

std::int64_t File::MeasuredLength() const {
  struct stat st {};
  if (fd_ < 0) return -1;
  if (::fstat(fd_, &st) != 0) {
    NoteIoError(errno);  // a length that can't be read fails the read as much as a byte would
    return -1;
  }
  return st.st_size;
}

std::int64_t File::ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
  if (fd_ < 0 || offset < 0) return -1;
  if (readOnlyLength_ >= 0) {
    if (offset >= readOnlyLength_) return 0;
    count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), readOnlyLength_ - offset));
  }
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      NoteIoError(errno);
      return done > 0 ? static_cast<std::int64_t>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

bool File::WriteAt(std::int64_t offset, const void* buffer, std::size_t count) {
  if (fd_ < 0 || offset < 0) {
    errno = EBADF;
    return false;
  }
  std::size_t allowed = AllowedBytes(count);
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < allowed) {
    ssize_t n = ::pwrite(fd_, in + done, allowed - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (allowed != count) errno = ENOSPC;  // the test limit stands for a full disk
  return allowed == count;
}

bool File::Truncate(std::int64_t length) {
  return fd_ >= 0 && length >= 0 && ::ftruncate(fd_, static_cast<off_t>(length)) == 0;
}

bool File::Sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool File::SyncData() { return fd_ >= 0 && ::fdatasync(fd_) == 0; }

bool File::Close() {
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

std::optional<FileIdentity> File::Identity() const {
  struct statx st {};
  if (fd_ < 0 || ::statx(fd_, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0) return std::nullopt;
  FileIdentity identity;
  identity.volume = (std::uint64_t{st.stx_dev_major} << 32) | st.stx_dev_minor;
  identity.index = st.stx_ino;
  if (st.stx_mask & STATX_BTIME) {
    identity.birth = static_cast<std::uint64_t>(st.stx_btime.tv_sec) * 1000000000u + st.stx_btime.tv_nsec;
  }
  return identity;
}

namespace {

constexpr unsigned kStampMask = STATX_INO | STATX_BTIME | STATX_SIZE | STATX_MTIME;

FileStamp StampOf(const struct statx& st) {
  FileStamp stamp;
  stamp.identity.volume = (std::uint64_t{st.stx_dev_major} << 32) | st.stx_dev_minor;
  stamp.identity.index = st.stx_ino;
  if (st.stx_mask & STATX_BTIME) {
    stamp.identity.birth = static_cast<std::uint64_t>(st.stx_btime.tv_sec) * 1000000000u + st.stx_btime.tv_nsec;
  }
  stamp.size = static_cast<std::int64_t>(st.stx_size);
  stamp.modified = static_cast<std::uint64_t>(st.stx_mtime.tv_sec) * 1000000000u + st.stx_mtime.tv_nsec;
  return stamp;
}

}  // namespace

std::optional<FileStamp> File::Stamp() const {
  struct statx st {};
  if (fd_ < 0 || ::statx(fd_, "", AT_EMPTY_PATH, kStampMask, &st) != 0) return std::nullopt;
  return StampOf(st);
}

// One question to the system, by name: no open, no read right needed.
std::optional<FileStamp> StampOfFile(const Path& path) {
  struct statx st {};
  if (path.empty() || ::statx(AT_FDCWD, path.c_str(), 0, kStampMask | STATX_TYPE, &st) != 0) return std::nullopt;
  if (!S_ISREG(st.stx_mode)) return std::nullopt;
  return StampOf(st);
}

namespace {

bool Flock(int fd, int operation) {
  while (fd >= 0) {
    if (::flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
  errno = EBADF;
  return false;
}

}  // namespace

bool File::TryLockForSave() { return Flock(fd_, LOCK_EX); }

bool File::TryLockForReading() { return Flock(fd_, LOCK_SH); }

namespace {

// The entry lock is a byte range lock of the open file (not of the
// process), on a byte no read or write touches; flock's locks are apart.
bool EntryLock(int fd, short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = std::numeric_limits<off_t>::max() - 1;
  range.l_len = 1;
  while (fd >= 0) {
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return true;
    if (errno == EACCES || errno == EAGAIN) {
      errno = EWOULDBLOCK;
      return false;
    }
    if (errno != EINTR) return false;
  }
  errno = EBADF;
  return false;
}

}  // namespace

bool File::TryHoldEntry(bool exclusive) { return EntryLock(fd_, exclusive ? F_WRLCK : F_RDLCK); }

void File::ReleaseEntry() { EntryLock(fd_, F_UNLCK); }

bool File::EntryFree() {
  // A save takes the read lock's place only once it holds the save lock,
  // which the flock decides: asking whether one waits is enough.
  struct flock range {};
  range.l_type = F_RDLCK;
  range.l_whence = SEEK_SET;
  range.l_start = std::numeric_limits<off_t>::max() - 1;
  range.l_len = 1;
  while (fd_ >= 0) {
    if (::fcntl(fd_, F_OFD_GETLK, &range) == 0) {
      if (range.l_type == F_UNLCK) return true;
      errno = EWOULDBLOCK;
      return false;
    }
    if (errno != EINTR) return false;
  }
  errno = EBADF;
  return false;
}

void File::Unlock() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

bool File::RemeasureForReading() {
  if (readOnlyLength_ < 0) return true;
  // One question gives the length, the change time and the stamp the read
  // is of (taken under the read lock, before the first byte is read), the
  // file's index that names its side files, and its kind.
  struct statx st {};
  if (fd_ < 0 || ::statx(fd_, "", AT_EMPTY_PATH, kStampMask | STATX_CTIME | STATX_TYPE, &st) != 0) return false;
  if (!S_ISREG(st.stx_mode)) {
    errno = NotRegularError(st.stx_mode);
    return false;
  }
  readOnlyLength_ = static_cast<std::int64_t>(st.stx_size);
  indexAtOpen_ = static_cast<std::uint64_t>(st.stx_ino);
  changedAtNs_ = (st.stx_mask & STATX_CTIME) != 0
                     ? static_cast<std::int64_t>(st.stx_ctime.tv_sec) * 1000000000 + st.stx_ctime.tv_nsec
                     : -1;
  stampAtLock_ = StampOf(st);
  return true;
}

std::optional<bool> File::MadeByTrustedUserFor(const File& target) const {
  struct stat mine {}, theirs {};
  if (fd_ < 0 || ::fstat(fd_, &mine) != 0 || ::fstat(target.fd_, &theirs) != 0) return std::nullopt;
  return S_ISREG(mine.st_mode) && (mine.st_uid == ::geteuid() || mine.st_uid == 0 || mine.st_uid == theirs.st_uid);
}

bool File::ShareReadingLike(const File& target) {
  struct stat st {};
  if (fd_ < 0 || ::fstat(target.fd_, &st) != 0) return false;
  return ::fchmod(fd_, st.st_mode & 0644) == 0;
}

Path SavePathOf(const Path& path) {
  char ignored;
  if (path.empty() || ::readlink(path.c_str(), &ignored, 1) < 0) return path;  // not a link
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    Path target = resolved;
    std::free(resolved);
    return target;
  }
  return path;
}

bool ChangeTimesFromThisClock(int folderDescriptor) {
  // Local disks and memory: network file systems take their times from the
  // server's clock, and the others are not known to be local.
  constexpr unsigned long kLocal[] = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // XFS
      0x9123683E,  // Btrfs
      0x01021994,  // tmpfs
      0xF2F52010,  // F2FS
      0x2FC12FC1,  // ZFS
      0x794C7630,  // overlay (its upper layer's times)
  };
  struct statfs fs {};
  if (::fstatfs(folderDescriptor, &fs) != 0) return false;
  const auto type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul;
  return std::find(std::begin(kLocal), std::end(kLocal), type) != std::end(kLocal);
}

Path FolderOf(const Path& path) {
  auto slash = path.find_last_of('/');
  if (slash == Path::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Path LastPartOf(const Path& path) {
  auto slash = path.find_last_of('/');
  return slash == Path::npos ? path : path.substr(slash + 1);
}

bool PathExists(const Path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<bool> NameTaken(const Path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return std::nullopt;
}

bool RemoveFile(const Path& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

bool SyncFolder(const Path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  KeepingErrno([&] { ::close(fd); });
  return ok;
}

std::int64_t MeasureFileLength(const Path& path) {
  auto file = File::Open(path, File::Access::Read);
  if (!file) return -1;
  return file->Size();
}

void ClearReadOnlyMark(const Path& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if ((st.st_mode & S_IWUSR) == 0) ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

bool CopyFileRange(const File& from, std::int64_t fromOffset, File& to, std::int64_t toOffset,
                   std::int64_t length) {
  if (length < 0 || fromOffset < 0 || toOffset < 0) return false;
  // The kernel copy bypasses the write limit, so tests that set one take the
  // buffered path below.
  if (!WriteLimitSetForTesting()) {
    off_t in = static_cast<off_t>(fromOffset);
    off_t out = static_cast<off_t>(toOffset);
    std::int64_t left = length;
    bool kernelCopyWorks = true;
    while (left > 0) {
      ssize_t n = ::copy_file_range(from.descriptor(), &in, to.descriptor(), &out,
                                    static_cast<std::size_t>(std::min<std::int64_t>(left, 1 << 30)), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
          kernelCopyWorks = false;
          break;
        }
        if (n == 0) errno = EIO;  // the source is shorter than promised
        return false;             // a read error, a full disk, or a file-size limit
      }
      left -= n;
    }
    if (kernelCopyWorks) return true;
    fromOffset = in;
    toOffset = out;
    length = left;
  }
  return CopyThroughBuffer(from, fromOffset, to, toOffset, length);
}

std::optional<ReplacementFile> ReplacementFile::CreateBeside(const Path& given) {
  if (given.empty()) {
    errno = ENOENT;
    return std::nullopt;
  }
  // A link's own file is the one to replace, not the link.
  Path target = given;
  if (char* resolved = ::realpath(given.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  // Only a file the caller may write is replaced: the folder's permission to
  // rename must not stand in for the file's own. The handle holds the save
  // lock until the replacement is done.
  struct stat st {};
  bool link = false;
  int lockFd = OpenRegularFile(target, O_RDWR, st, link);
  if (lockFd < 0) return std::nullopt;
  File targetLock(lockFd, target);
  if (!targetLock.LockForSave()) return std::nullopt;
  auto identity = targetLock.Identity();
  if (!identity) return std::nullopt;
  // Holding the lock, this user's file under the short name is a dead save's.
  const auto freshName = ReplacementSideName(SideFilesOf(target, *identity), targetLock);
  if (!freshName) return std::nullopt;

  const Path folder = FolderOf(target);
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  bool unnamed = fd >= 0;
  if (!unnamed) {
    // EISDIR and EOPNOTSUPP: a kernel or file system without unnamed files.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return std::nullopt;
    fd = ::open(freshName->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::nullopt;
  }
  ReplacementFile replacement(File(fd), target, *freshName);
  replacement.unnamed_ = unnamed;
  replacement.targetLock_ = std::move(targetLock);
  return replacement;
}

namespace {

// Gives the new file the extended attributes of the old one.
bool CopyExtendedAttributes(int from, int to) {
  ssize_t size = ::flistxattr(from, nullptr, 0);
  if (size < 0) return errno == ENOTSUP || errno == EOPNOTSUPP;  // a file system without them
  if (size == 0) return true;
  std::string names(static_cast<std::size_t>(size), '\0');
  size = ::flistxattr(from, names.data(), names.size());
  if (size < 0) return false;
  names.resize(static_cast<std::size_t>(size));
  std::string value;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.c_str() + at;
    at += std::strlen(name) + 1;
    ssize_t length = ::fgetxattr(from, name, nullptr, 0);
    if (length < 0) return false;
    value.resize(static_cast<std::size_t>(length));
    length = ::fgetxattr(from, name, value.data(), value.size());
    if (length < 0) return false;
    if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0) != 0) return false;
  }
  return true;
}

}  // namespace

WriteOutcome ReplacementFile::Commit() {
  if (done_) return WriteOutcome::SystemError(EINVAL, "replacing the file");
  done_ = true;
  const int fd = file_.descriptor();
  auto failed = [&](const char* operation) {
    const int error = errno != 0 ? errno : EIO;
    file_.Close();
    if (!unnamed_) ::unlink(tempPath_.c_str());
    targetLock_.Close();
    return WriteOutcome::SystemError(error, operation);
  };
  // The new file was made from reads that must all have succeeded.
  if (const int readError = ReadErrorSinceWatchBegan(); readError != 0) {
    errno = readError;
    return failed("reading the file");
  }
  struct stat st {};
  errno = 0;
  if (::fstat(targetLock_.descriptor(), &st) != 0) return failed("reading the file's owner");
  // A file with other links keeps its inode (linked_file_rewrite.h).
  if (st.st_nlink > 1) {
    WriteOutcome outcome = RewriteLinkedFileInPlace(file_, targetLock_);
    const int error = errno;
    file_.Close();
    if (!unnamed_) ::unlink(tempPath_.c_str());
    targetLock_.Close();
    errno = error;
    return outcome;
  }
  // The new file is the old one's: its owner, group, extended attributes
  // and permission bits. One this user can't give them to is not put in
  // the old one's place.
  errno = 0;
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) return failed("giving the new file the file's owner and group");
  if (!CopyExtendedAttributes(targetLock_.descriptor(), fd)) return failed("keeping the file's extended attributes");
  if (::fchmod(fd, st.st_mode & 07777) != 0) return failed("giving the new file the file's permissions");
  const bool sync = SavesSync();
  if (sync && !file_.SyncData()) return failed("syncing the new file");
  if (unnamed_) {
    // The new file gets its short name only now, just before the rename.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    bool linked = false;
    for (int attempt = 0; attempt < 2 && !linked; ++attempt) {
      errno = 0;
      linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tempPath_.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
               (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, tempPath_.c_str(), AT_EMPTY_PATH) == 0);
      // A name left by a dead save of this user goes: this save holds the
      // target's lock (another user's file under it was passed by).
      if (!linked && errno == EEXIST) KeepingErrno([&] { RemoveFile(tempPath_); });
      else if (!linked) break;
    }
    if (!linked) return failed("naming the new file");
    unnamed_ = false;
  }
  errno = 0;
  if (!file_.Close()) return failed("writing the new file");
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) return failed("replacing the file");
  // The commit point: the file is the new one. What fails from here on is
  // its durability, not the save.
  errno = 0;
  const bool folderSynced = !sync || SyncFolder(FolderOf(target_));
  const int error = errno;
  targetLock_.Close();
  if (!folderSynced) return WriteOutcome::SavedNotSynced(error != 0 ? error : EIO, "syncing the folder");
  return WriteOutcome::Success();
}

ReplacementFile::~ReplacementFile() {
  if (done_) return;
  KeepingErrno([&] {
    file_.Close();
    if (!unnamed_) ::unlink(tempPath_.c_str());
  });
}

}  // namespace audioinfo
