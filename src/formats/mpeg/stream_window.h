// The window through which the fast scan and the full walk read an MPEG
// stream. Both move forward through the file, so a refill keeps the bytes
// still ahead (and a little behind, for the walk's step back when it loses
// the chain) and reads only bytes it has not read before. Nothing past the
// end of the audio is ever read: the tags at the end stay out of sight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/byte_source.h"
#include "platform/bytes.h"

namespace audioinfo {

class StreamWindow {
 public:
  static constexpr std::size_t kDefaultCapacity = 128 * 1024;

  // Reads bytes [0, end) of the source at most. A short stream gets a window
  // of its own size.
  StreamWindow(const ByteSource& source, std::int64_t end, std::size_t capacity = kDefaultCapacity);

  std::int64_t end() const { return end_; }

  // n bytes at position, or null when they are not all there (past the end,
  // or a read failed). Valid until the next call.
  const std::uint8_t* At(std::int64_t position, std::size_t n) {
    if (position >= start_ && position + static_cast<std::int64_t>(n) <= start_ + length_) {
      return buffer_.get() + (position - start_);
    }
    return Refill(position, n) ? buffer_.get() + (position - start_) : nullptr;
  }
  // The bytes from position to the end of what the window holds, at least
  // n of them unless the audio ends first; empty past the end.
  ByteSpan From(std::int64_t position, std::size_t n);

  // How many bytes were read from the source in all.
  std::int64_t bytesRead() const { return bytesRead_; }

 private:
  bool Refill(std::int64_t position, std::size_t n);

  const ByteSource& source_;
  std::int64_t end_;
  std::size_t capacity_;
  std::unique_ptr<std::uint8_t[]> buffer_;  // not zeroed: only bytes read are looked at
  std::int64_t start_ = 0;   // file offset of buffer_[0]
  std::int64_t length_ = 0;  // bytes held
  std::int64_t bytesRead_ = 0;
  bool failed_ = false;
};

}  // namespace audioinfo
