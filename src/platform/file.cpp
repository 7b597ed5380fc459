#include "platform/file.h"
#include "platform/file_common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace audioinfo {
namespace {

thread_local std::int64_t writeLimit = -1;

// Takes what the write limit allows of count bytes.
std::size_t AllowedBytes(std::size_t count) {
  if (writeLimit < 0) return count;
  auto allowed = static_cast<std::size_t>(std::min<std::int64_t>(writeLimit, static_cast<std::int64_t>(count)));
  writeLimit -= static_cast<std::int64_t>(allowed);
  return allowed;
}

Path DirectoryOf(const Path& path) {
  auto slash = path.find_last_of('/');
  if (slash == Path::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Path BaseNameOf(const Path& path) {
  auto slash = path.find_last_of('/');
  return slash == Path::npos ? path : path.substr(slash + 1);
}

}  // namespace

void SetWriteLimitForTesting(std::int64_t bytes) { writeLimit = bytes; }

std::optional<File> File::Open(const Path& path, Access access) {
  if (path.empty()) return std::nullopt;
  int flags = (access == Access::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) return std::nullopt;
  File file(fd, path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // The flag that kept a FIFO from blocking the open stays: it changes
  // nothing for the reads and writes of a regular file.
  if (access == Access::Read) file.readOnlyLength_ = st.st_size;
  return file;
}

File::~File() { Close(); }

std::int64_t File::Size() const {
  if (fd_ >= 0 && readOnlyLength_ >= 0) return readOnlyLength_;
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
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
  if (fd_ < 0 || offset < 0) return false;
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
  return allowed == count;
}

bool File::Truncate(std::int64_t length) {
  return fd_ >= 0 && length >= 0 && ::ftruncate(fd_, static_cast<off_t>(length)) == 0;
}

bool File::Sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool File::Close() {
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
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
  if (writeLimit < 0) {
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
        return false;  // a read error, a full disk, or a source shorter than promised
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
  if (given.empty()) return std::nullopt;
  // A link's own file is the one to replace, not the link.
  Path target = given;
  if (char* resolved = ::realpath(given.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  std::string stem = DirectoryOf(target) + "/." + BaseNameOf(target) + ".";
  TemporaryNames names(stem);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = names.Next();
    // O_EXCL: never take over a file that exists, a user's or another writer's.
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) return ReplacementFile(File(fd), target, name);
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

bool ReplacementFile::Commit() {
  if (done_) return false;
  done_ = true;
  struct stat st {};
  bool ok = ::stat(target_.c_str(), &st) == 0;
  // The owner and group stay the original's where this user may keep them
  // (a save run by root must not hand a user's file to root).
  if (ok && ::fchown(file_.descriptor(), st.st_uid, st.st_gid) != 0) {
    [[maybe_unused]] int keepGroupOnly = ::fchown(file_.descriptor(), static_cast<uid_t>(-1), st.st_gid);
  }
  ok = ok && ::fchmod(file_.descriptor(), st.st_mode & 07777) == 0;
  ok = ok && file_.Sync();
  ok = file_.Close() && ok;
  ok = ok && ::rename(tempPath_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    ::unlink(tempPath_.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dir = ::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

ReplacementFile::~ReplacementFile() {
  if (done_) return;
  file_.Close();
  ::unlink(tempPath_.c_str());
}

}  // namespace audioinfo
