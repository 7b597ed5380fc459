// Reads a byte source through a large window, so scans that hop through a file with
// small reads cost memory accesses rather than system calls. The window starts
// small and doubles with every fill that follows on from the last one, so a
// reader that needs a file's first pages reads those, and a scan through the
// whole file soon reads it a whole window at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/byte_source.h"

namespace audioinfo {

class BufferedReader {
 public:
  static constexpr std::size_t kDefaultWindow = std::size_t{1} << 20;
  static constexpr std::size_t kFirstFill = std::size_t{1} << 16;

  // firstFill: the size of a fill that does not follow on from the last one
  // (smaller for readers that mostly need a few KiB of headers).
  explicit BufferedReader(const ByteSource& source, std::size_t window = kDefaultWindow,
                          std::size_t firstFill = kFirstFill);

  std::int64_t Size() const { return size_; }
  std::int64_t Tell() const { return position_; }
  // Seeks anywhere from 0 on; reads past the end give 0 bytes.
  void Seek(std::int64_t position) { position_ = position < 0 ? 0 : position; }
  // Reads up to count bytes at the position and moves past them; short at the
  // end of the file or on an error.
  std::size_t Read(void* buffer, std::size_t count);
  // Reads as the source's ReadAt does, from the window when it holds every
  // byte asked for (a small file's end came with its first fill), else from
  // the source; the window and the position stay as they are.
  std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) const;

 private:
  bool Fill(std::int64_t position);

  const ByteSource& source_;
  std::int64_t size_;
  std::int64_t position_ = 0;
  std::size_t capacity_;  // the largest fill
  std::size_t firstFill_;
  std::size_t fill_;      // the next fill's size
  std::unique_ptr<unsigned char[]> window_;  // not zeroed: only filled bytes are read
  std::size_t allocated_ = 0;
  std::int64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
};

}  // namespace audioinfo
