// Files on Windows: the same File and ReplacementFile over the Win32 file API.
// A File keeps a C runtime descriptor made from the Win32 handle, so the
// class is the one the POSIX build has; every operation uses the handle.
//
// Saves keep the guarantees of the POSIX build as far as Win32 allows: the
// undo journal and its roll-back are the same code; the save lock is a
// byte-range lock far beyond any file's end; FlushFileBuffers stands for the
// syncs, and MoveFileEx with write-through for the folder's sync. There are
// no unnamed files: a replacement is written under its short name and opened
// for no one else, so a live save's file can't be removed, a dead one's can.
#include "platform/file.h"
#include "platform/file_common.h"
#include "platform/folder_listing.h"
#include "platform/linked_file_rewrite.h"
#include "platform/save_recovery.h"
#include "platform/save_sync.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

namespace audioinfo {
namespace {

// A UTF-8 path in the spelling the wide Win32 functions take; empty when invalid.
std::wstring Wide(const Path& path) {
  if (path.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), wide.data(), n);
  return wide;
}

HANDLE HandleOf(int fd) { return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

// Wraps a handle in a descriptor; closes the handle when that fails.
int Descriptor(HANDLE handle, bool readOnly) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), readOnly ? _O_RDONLY : 0);
  if (fd < 0) CloseHandle(handle);
  return fd;
}

std::size_t LastSeparator(const Path& path) { return path.find_last_of("/\\"); }

#ifndef EWOULDBLOCK
#define EWOULDBLOCK EAGAIN
#endif

// errno for the Win32 errors a save meets.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_LOCK_VIOLATION:
      return EWOULDBLOCK;
    default:
      return EIO;
  }
}

void NoteLastError() { errno = ErrnoOf(GetLastError()); }

// The save lock: one byte near the end of the 64-bit range, which no read or
// write of the file's bytes touches.
OVERLAPPED SaveLockByte() {
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFEu;
  at.OffsetHigh = 0x7FFFFFFFu;
  return at;
}

// Windows won't rename over a file that is still open (a writer may hold the
// original open while it commits). An open file may itself be renamed when it
// was opened with FILE_SHARE_DELETE, as File opens every file: move the
// target aside, move the new file in, and delete the old one, which goes when
// its last handle closes. If the new file can't be moved in, the old one is
// put back.
bool ReplaceOpenTarget(const std::wstring& temp, const std::wstring& target) {
  DWORD error = GetLastError();
  if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
  std::random_device seed;
  std::wstring aside = target + L"." + std::to_wstring(seed()) + L".old";
  if (!MoveFileExW(target.c_str(), aside.c_str(), 0)) return false;
  if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    MoveFileExW(aside.c_str(), target.c_str(), 0);
    return false;
  }
  // Hidden until the old file's last handle goes, should the deletion wait.
  SetFileAttributesW(aside.c_str(), FILE_ATTRIBUTE_HIDDEN);
  DeleteFileW(aside.c_str());
  return true;
}

}  // namespace


std::optional<File> File::OpenAsIs(const Path& path, Access access) {
  std::wstring wide = Wide(path);
  if (wide.empty()) {
    errno = ENOENT;
    return std::nullopt;
  }
  DWORD rights = access == Access::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  HANDLE h = CreateFileW(wide.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    NoteLastError();
    return std::nullopt;
  }
  // Only files on disk: no consoles, pipes or devices.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    errno = EINVAL;
    return std::nullopt;
  }
  int fd = Descriptor(h, access == Access::Read);
  if (fd < 0) return std::nullopt;
  return File(fd, path);
}

std::optional<File> File::CreateExclusive(const Path& path) {
  std::wstring wide = Wide(path);
  if (wide.empty()) {
    errno = ENOENT;
    return std::nullopt;
  }
  // CREATE_NEW: never take over a file that exists.
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    NoteLastError();
    return std::nullopt;
  }
  int fd = Descriptor(h, false);
  if (fd < 0) {
    DeleteFileW(wide.c_str());
    return std::nullopt;
  }
  return File(fd, path);
}

File::~File() { Close(); }

std::int64_t File::Size() const { return MeasuredLength(); }

std::int64_t File::MeasuredLength() const {
  LARGE_INTEGER size{};
  if (fd_ < 0) return -1;
  if (!GetFileSizeEx(HandleOf(fd_), &size)) {
    NoteIoError(EIO);
    return -1;
  }
  return size.QuadPart;
}

std::int64_t File::ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
  if (fd_ < 0 || offset < 0) return -1;
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
    OVERLAPPED at = At(offset + static_cast<std::int64_t>(done));
    DWORD n = 0;
    if (!ReadFile(HandleOf(fd_), out + done, piece, &n, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      NoteIoError(EIO);
      return done > 0 ? static_cast<std::int64_t>(done) : -1;
    }
    if (n == 0) break;
    done += n;
  }
  return static_cast<std::int64_t>(done);
}

bool File::WriteAt(std::int64_t offset, const void* buffer, std::size_t count) {
  if (fd_ < 0 || offset < 0) return false;
  std::size_t allowed = AllowedBytes(count);
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < allowed) {
    DWORD piece = static_cast<DWORD>(std::min<std::size_t>(allowed - done, 1u << 30));
    OVERLAPPED at = At(offset + static_cast<std::int64_t>(done));
    DWORD n = 0;
    if (!WriteFile(HandleOf(fd_), in + done, piece, &n, &at) || n == 0) {
      NoteLastError();
      return false;
    }
    done += n;
  }
  if (allowed != count) errno = ENOSPC;  // the test limit stands for a full disk
  return allowed == count;
}

bool File::Truncate(std::int64_t length) {
  if (fd_ < 0 || length < 0) return false;
  LARGE_INTEGER to{};
  to.QuadPart = length;
  HANDLE h = HandleOf(fd_);
  if (SetFilePointerEx(h, to, nullptr, FILE_BEGIN) && SetEndOfFile(h)) return true;
  NoteLastError();
  return false;
}

bool File::Sync() { return fd_ >= 0 && FlushFileBuffers(HandleOf(fd_)); }

bool File::SyncData() { return Sync(); }

std::optional<FileIdentity> File::Identity() const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (fd_ < 0 || !GetFileInformationByHandle(HandleOf(fd_), &info)) return std::nullopt;
  FileIdentity identity;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  identity.birth = (std::uint64_t{info.ftCreationTime.dwHighDateTime} << 32) | info.ftCreationTime.dwLowDateTime;
  return identity;
}

std::optional<FileStamp> File::Stamp() const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (fd_ < 0 || !GetFileInformationByHandle(HandleOf(fd_), &info)) return std::nullopt;
  FileStamp stamp;
  stamp.identity.volume = info.dwVolumeSerialNumber;
  stamp.identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  stamp.identity.birth =
      (std::uint64_t{info.ftCreationTime.dwHighDateTime} << 32) | info.ftCreationTime.dwLowDateTime;
  stamp.size = static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  stamp.modified = (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
  return stamp;
}

bool File::TryLockForSave() {
  OVERLAPPED at = SaveLockByte();
  if (fd_ >= 0 && saveLockHeld_) return true;
  if (fd_ >= 0 && LockFileEx(HandleOf(fd_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    saveLockHeld_ = true;
    return true;
  }
  errno = fd_ < 0 ? EBADF : EWOULDBLOCK;
  return false;
}

bool File::TryLockForReading() {
  OVERLAPPED at = SaveLockByte();
  if (fd_ >= 0 && LockFileEx(HandleOf(fd_), LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return true;
  errno = fd_ < 0 ? EBADF : EWOULDBLOCK;
  return false;
}

void File::Unlock() {
  OVERLAPPED at = SaveLockByte();
  if (fd_ >= 0) UnlockFileEx(HandleOf(fd_), 0, 1, 0, &at);
  saveLockHeld_ = false;
}

// The entry lock: the byte below the save lock's.
bool File::TryHoldEntry(bool exclusive) {
  OVERLAPPED at = SaveLockByte();
  at.Offset -= 1;
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (fd_ >= 0 && LockFileEx(HandleOf(fd_), flags, 0, 1, 0, &at)) return true;
  errno = fd_ < 0 ? EBADF : EWOULDBLOCK;
  return false;
}

void File::ReleaseEntry() {
  OVERLAPPED at = SaveLockByte();
  at.Offset -= 1;
  if (fd_ >= 0) UnlockFileEx(HandleOf(fd_), 0, 1, 0, &at);
}

// Win32 has no question without the lock: the entry is taken and let go.
bool File::EntryFree() {
  if (!TryHoldEntry(false)) return false;
  ReleaseEntry();
  return true;
}

std::optional<File> File::OpenToLockForReading(const Path& path) { return OpenAsIs(path, Access::Read); }

// Every read asks the system for the length: nothing kept to take anew.
bool File::RemeasureForReading() { return fd_ >= 0; }

// Windows' permissions are not the POSIX owner's: a journal beside a file is
// the file's, whoever made it.
std::optional<bool> File::MadeByTrustedUserFor(const File&) const {
  if (fd_ < 0) {
    errno = EBADF;
    return std::nullopt;
  }
  return true;
}

bool File::ShareReadingLike(const File&) { return true; }

Path SavePathOf(const Path& path) { return path; }

// No scan lists folders here: reads look for side files themselves.
bool ChangeTimesFromThisClock(int) { return false; }

Path FolderOf(const Path& path) {
  auto slash = LastSeparator(path);
  if (slash == Path::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

Path LastPartOf(const Path& path) {
  auto slash = LastSeparator(path);
  return slash == Path::npos ? path : path.substr(slash + 1);
}

std::optional<bool> NameTaken(const Path& path) {
  std::wstring wide = Wide(path);
  if (wide.empty()) return false;
  if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
  errno = ErrnoOf(error);
  return std::nullopt;
}

bool PathExists(const Path& path) {
  std::wstring wide = Wide(path);
  return !wide.empty() && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RemoveFile(const Path& path) {
  std::wstring wide = Wide(path);
  if (wide.empty() || DeleteFileW(wide.c_str())) return true;
  DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  errno = ErrnoOf(error);
  return false;
}

// NTFS keeps its folders in its own journal; the renames that matter are
// made with MOVEFILE_WRITE_THROUGH.
bool SyncFolder(const Path&) { return true; }

bool File::Close() {
  saveLockHeld_ = false;
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  return _close(fd) == 0;
}

std::int64_t MeasureFileLength(const Path& path) {
  auto file = File::Open(path, File::Access::Read);
  if (!file) return -1;
  return file->Size();
}

void ClearReadOnlyMark(const Path& path) {
  std::wstring wide = Wide(path);
  if (wide.empty()) return;
  DWORD attributes = GetFileAttributesW(wide.c_str());
  // Attributes that can't be read are set to none all the same.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

bool CopyFileRange(const File& from, std::int64_t fromOffset, File& to, std::int64_t toOffset,
                   std::int64_t length) {
  return CopyThroughBuffer(from, fromOffset, to, toOffset, length);
}

std::optional<ReplacementFile> ReplacementFile::CreateBeside(const Path& target) {
  if (target.empty()) {
    errno = ENOENT;
    return std::nullopt;
  }
  // Only a file the caller may write is replaced; its handle holds the save
  // lock until the replacement is done.
  auto targetLock = File::OpenAsIs(target, File::Access::ReadWrite);
  if (!targetLock || !targetLock->LockForSave()) return std::nullopt;
  auto identity = targetLock->Identity();
  if (!identity) {
    errno = EIO;
    return std::nullopt;
  }
  const Path name = SideFilesOf(target, *identity).fresh;
  std::wstring wide = Wide(name);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Opened for no one else: while this save lives, nobody removes it.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      int fd = Descriptor(h, false);
      if (fd < 0) {
        DeleteFileW(wide.c_str());
        errno = EIO;
        return std::nullopt;
      }
      ReplacementFile replacement(File(fd), target, name);
      replacement.targetLock_ = std::move(*targetLock);
      return replacement;
    }
    DWORD error = GetLastError();
    // A dead save's file goes; one in use stays, and this save fails.
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || !DeleteFileW(wide.c_str())) {
      errno = ErrnoOf(error);
      return std::nullopt;
    }
  }
  errno = EEXIST;
  return std::nullopt;
}

WriteOutcome ReplacementFile::Commit() {
  if (done_) return WriteOutcome::SystemError(EINVAL, "replacing the file");
  done_ = true;
  std::wstring target = Wide(target_);
  std::wstring temp = Wide(tempPath_);
  auto failed = [&](const char* operation) {
    const int error = errno != 0 ? errno : EIO;
    file_.Close();
    targetLock_.Close();
    DeleteFileW(temp.c_str());
    return WriteOutcome::SystemError(error, operation);
  };
  // The new file was made from reads that must all have succeeded.
  if (const int readError = ReadErrorSinceWatchBegan(); readError != 0) {
    errno = readError;
    return failed("reading the file");
  }
  errno = ENOENT;
  if (target.empty() || GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) return failed("replacing the file");
  // A file with other links keeps its identity (linked_file_rewrite.h).
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(HandleOf(targetLock_.descriptor()), &info)) {
    NoteLastError();
    return failed("reading the file's links");
  }
  if (info.nNumberOfLinks > 1) {
    WriteOutcome outcome = RewriteLinkedFileInPlace(file_, targetLock_);
    const int error = errno;
    file_.Close();
    targetLock_.Close();
    DeleteFileW(temp.c_str());
    errno = error;
    return outcome;
  }
  errno = 0;
  if (SavesSync() && !file_.Sync()) return failed("syncing the new file");
  if (!file_.Close()) return failed("writing the new file");
  // The lock's handle goes first: Windows won't rename over a file held open.
  targetLock_.Close();
  if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) &&
      !ReplaceOpenTarget(temp, target)) {
    NoteLastError();
    return failed("replacing the file");
  }
  // Written through: the rename is durable once it returned.
  return WriteOutcome::Success();
}

ReplacementFile::~ReplacementFile() {
  if (done_) return;
  int error = errno;
  file_.Close();
  std::wstring temp = Wide(tempPath_);
  if (!temp.empty()) DeleteFileW(temp.c_str());
  errno = error;
}

std::optional<FileStamp> StampOfFile(const Path& path) {
  auto file = File::OpenAsIs(path, File::Access::Read);
  if (!file) return std::nullopt;
  return file->Stamp();
}

}  // namespace audioinfo
