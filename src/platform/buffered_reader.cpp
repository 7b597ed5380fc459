/*
 * Serves reads from a window of bytes copied from a ByteSource. Read copies piece by piece from
 * the window and has Fill replace it whenever position_ lies outside; ReadAt uses the same window
 * but moves neither it nor position_. Both rely on windowStart_ and windowLength_ describing
 * exactly the bytes held.
 */
#include "platform/buffered_reader.h"

#include <algorithm>
#include <cstring>

namespace audioinfo {

// The capacity is at least 16, which keeps the clamp's bounds in order. Members initialize in
// declaration order, so capacity_ must be declared before firstFill_, and that before fill_.
BufferedReader::BufferedReader(const ByteSource& source, std::size_t window, std::size_t firstFill)
    : source_(source),
      size_(source.Size()),
      capacity_(std::max<std::size_t>(window, 16)),
      firstFill_(std::clamp<std::size_t>(firstFill, 16, capacity_)),
      fill_(firstFill_) {}

bool BufferedReader::Fill(std::int64_t position) {
  // A fill that follows on from the last one doubles; one elsewhere starts small again.
  const bool followsOn = windowLength_ > 0 && position == windowStart_ + static_cast<std::int64_t>(windowLength_);
  // With a first fill of 16 and a capacity of 100, fills in sequence ask for 16, 32, 64, then 100
  // bytes.
  fill_ = followsOn ? std::min(capacity_, fill_ * 2) : firstFill_;
  // Nothing is asked of the source at or past the end it had when the reader was made.
  std::size_t want = fill_;
  if (size_ >= 0) {
    if (position >= size_) return false;  // the window stays: it may hold the file's end
    want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(want), size_ - position));
  }
  if (want > allocated_) {
    window_.reset(new unsigned char[want]);
    allocated_ = want;
  }
  std::int64_t n = source_.ReadAt(position, window_.get(), want);
  if (n <= 0) {
    // The failed read may have overwritten the buffer, so its old bytes no longer count as held.
    windowLength_ = 0;
    return false;
  }
  windowStart_ = position;
  windowLength_ = static_cast<std::size_t>(n);
  return true;
}

std::size_t BufferedReader::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    bool inWindow = position_ >= windowStart_ &&
                    position_ < windowStart_ + static_cast<std::int64_t>(windowLength_);
    // End of data and a read error both end the loop; the caller sees only a short count.
    if (!inWindow && !Fill(position_)) break;
    auto offset = static_cast<std::size_t>(position_ - windowStart_);
    std::size_t piece = std::min(count - done, windowLength_ - offset);
    std::memcpy(out + done, window_.get() + offset, piece);
    done += piece;
    position_ += static_cast<std::int64_t>(piece);
  }
  return done;
}

std::int64_t BufferedReader::ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
  // Subtracting avoids overflow in offset + count. With 64 bytes held from 100, a 16-byte read is
  // held up to offset 148.
  const bool held = offset >= windowStart_ && count <= windowLength_ &&
                    offset - windowStart_ <= static_cast<std::int64_t>(windowLength_ - count);
  if (!held) return source_.ReadAt(offset, buffer, count);
  if (count > 0) std::memcpy(buffer, window_.get() + (offset - windowStart_), count);
  return static_cast<std::int64_t>(count);
}

}  // namespace audioinfo
