// Files: an RAII handle over a POSIX descriptor with positioned reads and
// writes, and the replacement of a file by a fully written temporary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "audioinfo/types.h"
#include "platform/byte_source.h"

namespace audioinfo {

class File final : public ByteSource {
 public:
  enum class Access { Read, ReadWrite };

  // Opens an existing regular file. Directories, FIFOs and devices are refused,
  // and opening never blocks.
  static std::optional<File> Open(const Path& path, Access access);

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
  // Closes the descriptor; false when the close reported an error.
  bool Close();

  int descriptor() const { return fd_; }

 private:
  explicit File(int fd, Path name = {}) : fd_(fd), name_(std::move(name)) {}
  friend class ReplacementFile;

  int fd_ = -1;
  Path name_;
  // The length of a file opened for reading only, taken when it was opened
  // (-1 otherwise): reads stop there without asking the system again.
  std::int64_t readOnlyLength_ = -1;
};

// The length of a regular file, -1 when it can't be opened for reading.
std::int64_t MeasureFileLength(const Path& path);

// Makes a read-only file writable before it is rewritten: on Windows every
// attribute is cleared, on POSIX systems the owner gets write permission.
// Failures are ignored.
void ClearReadOnlyMark(const Path& path);

// Copies length bytes from one file to another, in the kernel where it can.
bool CopyFileRange(const File& from, std::int64_t fromOffset, File& to, std::int64_t toOffset,
                   std::int64_t length);

// A new file beside a target that takes the target's place only once it is
// wholly written. Until Commit succeeds the target is untouched; a
// replacement that is not committed is removed.
class ReplacementFile {
 public:
  // A uniquely named temporary file in the target's directory; none when it
  // can't be created.
  static std::optional<ReplacementFile> CreateBeside(const Path& target);

  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) = delete;
  ReplacementFile(const ReplacementFile&) = delete;
  ~ReplacementFile();

  File& file() { return file_; }
  const Path& temporaryPath() const { return tempPath_; }

  // Syncs, gives the temporary file the target's permission bits, closes it and
  // renames it over the target in one step. On failure the target stays and
  // the temporary file is removed.
  bool Commit();

 private:
  ReplacementFile(File file, Path target, Path temp);

  File file_;
  Path target_;
  Path tempPath_;
  bool done_ = false;
};

// Test seam: after this many more bytes have been written through File, every
// write fails, as on a full disk. A negative value turns it off.
void SetWriteLimitForTesting(std::int64_t bytes);

}  // namespace audioinfo
