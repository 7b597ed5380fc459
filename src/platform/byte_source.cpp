/*
 * Serves positioned reads from memory, from another source until a set number of reads is spent,
 * and from held copies of another source's two ends. The wrappers keep only a reference, so the
 * inner source must outlive them, and they note its read errors as their own. Noted errors also go
 * to a per-thread value that a watch resets when it begins and puts back when it ends. Wrapper
 * reads are const yet change counters or held bytes without a lock, so reads of one wrapper must
 * not overlap.
 */
#include "platform/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace audioinfo {
namespace {

// -1 while no watch runs.
thread_local int watchedReadError = -1;

}  // namespace

void NoteThreadReadError(int error) {
  // Zero means that a watch runs and has seen no error, so only the first error is stored, and an
  // error of 0 becomes EIO to stay distinct.
  if (watchedReadError == 0) watchedReadError = error != 0 ? error : EIO;
}

ScopedReadErrorWatch::ScopedReadErrorWatch() : previous_(watchedReadError) { watchedReadError = 0; }

// Errors seen under an inner watch don't carry over to the outer one, and nested watches must end
// in reverse order.
ScopedReadErrorWatch::~ScopedReadErrorWatch() { watchedReadError = previous_; }

int ReadErrorSinceWatchBegan() { return watchedReadError > 0 ? watchedReadError : 0; }

const Path& ByteSource::Name() const {
  static const Path kNoName;
  return kNoName;
}

std::int64_t MemoryByteSource::ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
  if (offset < 0) return -1;
  auto size = static_cast<std::int64_t>(bytes_.size());
  if (offset >= size || count == 0) return 0;
  auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - offset, static_cast<std::int64_t>(count)));
  std::memcpy(buffer, bytes_.data() + offset, n);
  return static_cast<std::int64_t>(n);
}

std::int64_t FailingByteSource::ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
  ++readsMade_;
  if (readsLeft_ <= 0) {
    NoteIoError(EIO);
    return -1;
  }
  --readsLeft_;
  std::int64_t n = inner_.ReadAt(offset, buffer, count);
  // The inner source can return -1 without recording a code, as MemoryByteSource does for a
  // negative offset; EIO is noted then.
  if (n < 0) NoteIoError(inner_.ioError() != 0 ? inner_.ioError() : EIO);
  return n;
}

EndsHeldByteSource::EndsHeldByteSource(const ByteSource& inner, std::size_t headBytes, std::size_t tailBytes,
                                       TailHold tailHold)
    : inner_(inner), size_(inner.Size()) {
  if (size_ <= 0) return;
  const auto size = static_cast<std::uint64_t>(size_);
  // With 64 head and 40 tail bytes, a source of 100 is held whole in the head; past this check the
  // two ends cannot overlap.
  if (size <= std::uint64_t{headBytes} + tailBytes) {
    Hold(head_, 0, static_cast<std::size_t>(size));
    return;
  }
  Hold(head_, 0, headBytes);
  const std::int64_t tailStart = size_ - static_cast<std::int64_t>(tailBytes);
  if (tailHold == TailHold::kAtOnce) {
    Hold(tail_, tailStart, tailBytes);
  } else if (tailBytes > 0) {
    tailStart_ = tailStart;
  }
}

void EndsHeldByteSource::Hold(Held& held, std::int64_t start, std::size_t count) const {
  held.size = 0;
  if (count == 0) return;
  held.bytes.reset(new std::uint8_t[count]);
  const std::int64_t got = inner_.ReadAt(start, held.bytes.get(), count);
  // Bytes that did not come whole are not held: reads of them go to the
  // source and meet what it says.
  if (got != static_cast<std::int64_t>(count)) {
    held.bytes.reset();
    if (got < 0) NoteIoError(inner_.ioError() != 0 ? inner_.ioError() : EIO);
    return;
  }
  held.start = start;
  held.size = count;
}

std::int64_t EndsHeldByteSource::ServeFrom(const Held& held, std::int64_t offset, void* buffer,
                                           std::size_t count) const {
  if (held.size == 0 || offset < held.start) return -1;
  const std::int64_t end = held.start + static_cast<std::int64_t>(held.size);
  // Past the held end this is 0. In a source of 100, a read of 8 at 96 gets 4 bytes from a tail
  // held from 60, while one at 60 gets -1 from a head of 64.
  const std::int64_t available = end - std::min(offset, end);
  // Held bytes that reach the source's end answer a read past it as the source would: short.
  if (available < static_cast<std::int64_t>(count) && end != size_) return -1;
  const auto n = static_cast<std::size_t>(std::min<std::int64_t>(available, static_cast<std::int64_t>(count)));
  if (n > 0) std::memcpy(buffer, held.bytes.get() + (offset - held.start), n);
  return static_cast<std::int64_t>(n);
}

std::int64_t EndsHeldByteSource::ReadFromInner(std::int64_t offset, void* buffer, std::size_t count) const {
  std::int64_t n = inner_.ReadAt(offset, buffer, count);
  if (n < 0) NoteIoError(inner_.ioError() != 0 ? inner_.ioError() : EIO);
  return n;
}

std::int64_t EndsHeldByteSource::ReadAt(std::int64_t offset, void* buffer, std::size_t count) const {
  if (std::int64_t n = ServeFrom(head_, offset, buffer, count); n >= 0) return n;
  if (tailStart_ >= 0 && offset >= tailStart_) {
    // The first read of the end holds it all: the tags there come with several reads.
    Hold(tail_, tailStart_, static_cast<std::size_t>(size_ - tailStart_));
    // Cleared even when the hold failed, so the tail is tried once and later reads of it go to the
    // source.
    tailStart_ = -1;
  }
  if (std::int64_t n = ServeFrom(tail_, offset, buffer, count); n >= 0) return n;
  if (offset < 0 || offset >= size_) return ReadFromInner(offset, buffer, count);
  // A read across held bytes asks the source only for the bytes between them.
  auto* out = static_cast<std::uint8_t*>(buffer);
  const std::int64_t end = offset + std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - offset);
  std::int64_t at = offset;
  const auto headEnd = static_cast<std::int64_t>(head_.size);
  if (at < headEnd) {
    // ServeFrom refused this read because it runs past the head, so the rest of the head fits the
    // buffer.
    std::memcpy(out, head_.bytes.get() + at, static_cast<std::size_t>(headEnd - at));
    at = headEnd;
  }
  // With size 100, a head of 16 and a tail held from 80, a read of 80 at 10 takes 6 bytes from the
  // head, 64 from the source and 10 from the tail.
  const std::int64_t middleEnd = tail_.size > 0 && end > tail_.start ? std::max(at, tail_.start) : end;
  if (middleEnd > at) {
    const std::int64_t want = middleEnd - at;
    const std::int64_t n = ReadFromInner(at, out + (at - offset), static_cast<std::size_t>(want));
    // The whole read fails, even if head bytes were already copied out.
    if (n < 0) return -1;
    if (n < want) return at - offset + n;  // the source ended early: it says so
    at = middleEnd;
  }
  if (end > at) std::memcpy(out + (at - offset), tail_.bytes.get() + (at - tail_.start), static_cast<std::size_t>(end - at));
  return end - offset;
}

}  // namespace audioinfo
