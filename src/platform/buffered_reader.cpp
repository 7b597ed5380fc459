#include "platform/buffered_reader.h"

#include <algorithm>
#include <cstring>

namespace audioinfo {

BufferedReader::BufferedReader(const ByteSource& source, std::size_t window)
    : source_(source), size_(source.Size()), window_(std::max<std::size_t>(window, 16)) {}

bool BufferedReader::Fill(std::int64_t position) {
  // Nothing is asked of the source at or past the end it had when the reader was made.
  std::size_t want = window_.size();
  if (size_ >= 0) {
    if (position >= size_) {
      windowLength_ = 0;
      return false;
    }
    want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(want), size_ - position));
  }
  std::int64_t n = source_.ReadAt(position, window_.data(), want);
  if (n <= 0) {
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
    if (!inWindow && !Fill(position_)) break;
    auto offset = static_cast<std::size_t>(position_ - windowStart_);
    std::size_t piece = std::min(count - done, windowLength_ - offset);
    std::memcpy(out + done, window_.data() + offset, piece);
    done += piece;
    position_ += static_cast<std::int64_t>(piece);
  }
  return done;
}

}  // namespace audioinfo
