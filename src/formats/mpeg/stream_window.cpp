#include "formats/mpeg/stream_window.h"

#include <algorithm>
#include <cstring>

namespace audioinfo {
namespace {

// Kept before the position on a refill: more than half the longest frame,
// so the walk's step back into the frame it lost stays in the window.
constexpr std::int64_t kKeptBehind = 4096;

}  // namespace

StreamWindow::StreamWindow(const ByteSource& source, std::int64_t end, std::size_t capacity)
    : source_(source),
      end_(std::max<std::int64_t>(end, 0)),
      capacity_(end_ <= static_cast<std::int64_t>(capacity)
                    ? static_cast<std::size_t>(std::max<std::int64_t>(end_, 4))
                    : std::max<std::size_t>(capacity, 2 * static_cast<std::size_t>(kKeptBehind))),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity_)) {}

bool StreamWindow::Refill(std::int64_t position, std::size_t n) {
  if (position < 0 || position + static_cast<std::int64_t>(n) > end_ || failed_) return false;
  const std::int64_t held = start_ + length_;
  if (length_ > 0 && position >= start_ && position <= held + kKeptBehind) {
    // Keep what is still ahead, and a little behind; read on from what is
    // held (a hop just past it, as to the next frame's header, reads the
    // bytes between rather than leave a gap to read later).
    const std::int64_t keepFrom = std::clamp(position - kKeptBehind, start_, held);
    const std::int64_t kept = held - keepFrom;
    std::memmove(buffer_.get(), buffer_.get() + (keepFrom - start_), static_cast<std::size_t>(kept));
    start_ = keepFrom;
    length_ = kept;
  } else {
    start_ = position;
    length_ = 0;
  }
  const std::int64_t readFrom = start_ + length_;
  const std::int64_t want =
      std::min(static_cast<std::int64_t>(capacity_) - length_, end_ - readFrom);
  if (want > 0) {
    const std::int64_t got =
        source_.ReadAt(readFrom, buffer_.get() + length_, static_cast<std::size_t>(want));
    if (got < 0) {
      failed_ = true;
    } else {
      length_ += got;
      bytesRead_ += got;
      // A source shorter than it said: its end is the window's end.
      if (got < want) end_ = start_ + length_;
    }
  }
  return position + static_cast<std::int64_t>(n) <= start_ + length_;
}

ByteSpan StreamWindow::From(std::int64_t position, std::size_t n) {
  if (position < 0 || position >= end_) return {};
  const std::int64_t wanted = std::min(position + static_cast<std::int64_t>(n), end_);
  if (position < start_ || wanted > start_ + length_) {
    Refill(position, static_cast<std::size_t>(wanted - position));
    if (position < start_ || position > start_ + length_) return {};
  }
  return ByteSpan(buffer_.get() + (position - start_), static_cast<std::size_t>(start_ + length_ - position));
}

}  // namespace audioinfo
