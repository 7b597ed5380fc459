// Where readers get their bytes: an open file, bytes in memory (fuzz targets
// and tests), or a source that fails after a number of reads (fault tests).
// A read that fails with an I/O error is remembered, so the caller can tell
// damaged content from a file it could not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audioinfo/types.h"
#include "platform/bytes.h"

namespace audioinfo {

// Tells every read error on the calling thread to the watch that runs there
// (ScopedReadErrorWatch below).
void NoteThreadReadError(int error);

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Length in bytes, -1 on error.
  virtual std::int64_t Size() const = 0;
  // Reads up to count bytes at offset: the count read (short at the end), -1 on error.
  virtual std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) const = 0;
  // The file's name, for the few readers that must open it by name; empty
  // for bytes in memory.
  virtual const Path& Name() const;

  // The first I/O error a read met (an errno value), 0 when none.
  int ioError() const { return ioError_; }

 protected:
  ByteSource() = default;
  ByteSource(const ByteSource&) = default;
  ByteSource& operator=(const ByteSource&) = default;
  void NoteIoError(int error) const {
    if (ioError_ == 0) ioError_ = error;
    NoteThreadReadError(error);
  }

 private:
  mutable int ioError_ = 0;
};

// Watches the calling thread's reads while it lives: a save runs under one,
// so that no read result it planned from was guessed from a failed read,
// whichever source the writer read through.
class ScopedReadErrorWatch {
 public:
  ScopedReadErrorWatch();
  ~ScopedReadErrorWatch();
  ScopedReadErrorWatch(const ScopedReadErrorWatch&) = delete;
  ScopedReadErrorWatch& operator=(const ScopedReadErrorWatch&) = delete;

 private:
  int previous_;
};

// The first read error on this thread since the innermost watch began (an
// errno value); 0 when none, or when no watch runs.
int ReadErrorSinceWatchBegan();

// Bytes in memory; the span must outlive the source.
class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(ByteSpan bytes, Path name = {}) : bytes_(bytes), name_(std::move(name)) {}

  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) const override;
  const Path& Name() const override { return name_; }

 private:
  ByteSpan bytes_;
  Path name_;
};

// Passes reads to another source until a number of them has been made; from
// then on every read fails with EIO, as a failing disk would.
class FailingByteSource final : public ByteSource {
 public:
  FailingByteSource(const ByteSource& inner, std::int64_t readsBeforeFailure)
      : inner_(inner), readsLeft_(readsBeforeFailure) {}

  std::int64_t Size() const override { return inner_.Size(); }
  std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) const override;
  const Path& Name() const override { return inner_.Name(); }
  std::int64_t readsMade() const { return readsMade_; }

 private:
  const ByteSource& inner_;
  mutable std::int64_t readsLeft_;
  mutable std::int64_t readsMade_ = 0;
};

// Holds a source's first and last bytes, read once each (the whole source
// when it is small), for readers that look at a header and then at tags
// found from the end, each with several small reads. A read that the held
// bytes cover is served from them; one that starts in the held head and runs
// past it asks the source only for the rest; any other goes to the source.
// The tail is read with the head, or (TailHold::kWhenReached) only once a
// read starts in it: a reader that never looks at the end costs one read.
class EndsHeldByteSource final : public ByteSource {
 public:
  enum class TailHold { kAtOnce, kWhenReached };
  EndsHeldByteSource(const ByteSource& inner, std::size_t headBytes, std::size_t tailBytes,
                     TailHold tailHold = TailHold::kAtOnce);

  std::int64_t Size() const override { return size_; }
  std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) const override;
  const Path& Name() const override { return inner_.Name(); }

 private:
  struct Held {
    std::int64_t start = 0;
    std::size_t size = 0;  // 0 when nothing is held
    std::unique_ptr<std::uint8_t[]> bytes;  // not zeroed: only bytes read are held
  };
  void Hold(Held& held, std::int64_t start, std::size_t count) const;
  // The count served from held bytes, or -1 when they don't cover the read.
  std::int64_t ServeFrom(const Held& held, std::int64_t offset, void* buffer, std::size_t count) const;
  std::int64_t ReadFromInner(std::int64_t offset, void* buffer, std::size_t count) const;

  const ByteSource& inner_;
  std::int64_t size_;
  mutable std::int64_t tailStart_ = -1;  // where the tail not yet held begins; -1 when none waits
  Held head_;
  mutable Held tail_;
};

}  // namespace audioinfo
