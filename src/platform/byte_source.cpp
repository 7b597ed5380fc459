#include "platform/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace audioinfo {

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
  if (n < 0) NoteIoError(inner_.ioError() != 0 ? inner_.ioError() : EIO);
  return n;
}

}  // namespace audioinfo
