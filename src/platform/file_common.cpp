#include "platform/file_common.h"

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace audioinfo {
namespace {

thread_local std::int64_t writeLimit = -1;

}  // namespace

void SetWriteLimitForTesting(std::int64_t bytes) { writeLimit = bytes; }

bool WriteLimitSetForTesting() { return writeLimit >= 0; }

std::size_t AllowedBytes(std::size_t count) {
  if (writeLimit < 0) return count;
  auto allowed = static_cast<std::size_t>(std::min<std::int64_t>(writeLimit, static_cast<std::int64_t>(count)));
  writeLimit -= static_cast<std::int64_t>(allowed);
  return allowed;
}

std::optional<FileStamp> StampOfFile(const Path& path) {
  auto file = File::OpenAsIs(path, File::Access::Read);
  if (!file) return std::nullopt;
  return file->Stamp();
}

bool CopyThroughBuffer(const File& from, std::int64_t fromOffset, File& to, std::int64_t toOffset,
                       std::int64_t length) {
  if (length < 0 || fromOffset < 0 || toOffset < 0) return false;
  std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(length, 1 << 20)));
  while (length > 0) {
    auto piece = static_cast<std::size_t>(std::min<std::int64_t>(length, static_cast<std::int64_t>(buffer.size())));
    std::int64_t n = from.ReadAt(fromOffset, buffer.data(), piece);
    if (n != static_cast<std::int64_t>(piece)) return false;
    if (!to.WriteAt(toOffset, buffer.data(), piece)) return false;
    fromOffset += n;
    toOffset += n;
    length -= n;
  }
  return true;
}

TemporaryNames::TemporaryNames(std::string stem) : stem_(std::move(stem)), state_(std::random_device{}()) {
  state_ = (state_ << 32) ^ std::random_device{}();
}

std::string TemporaryNames::Next() {
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::mt19937_64 random(state_++);
  std::string name = stem_;
  for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof(kLetters) - 1)];
  return name + ".tmp";
}

File::File(File&& other) noexcept
    : ByteSource(other),
      fd_(other.fd_),
      name_(std::move(other.name_)),
      readOnlyLength_(other.readOnlyLength_),
      indexAtOpen_(other.indexAtOpen_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    ByteSource::operator=(other);
    fd_ = other.fd_;
    name_ = std::move(other.name_);
    readOnlyLength_ = other.readOnlyLength_;
    indexAtOpen_ = other.indexAtOpen_;
    other.fd_ = -1;
  }
  return *this;
}

ReplacementFile::ReplacementFile(File file, Path target, Path temp)
    : file_(std::move(file)), target_(std::move(target)), tempPath_(std::move(temp)), targetLock_(-1) {}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : file_(std::move(other.file_)),
      target_(std::move(other.target_)),
      tempPath_(std::move(other.tempPath_)),
      done_(other.done_),
      unnamed_(other.unnamed_),
      targetLock_(std::move(other.targetLock_)) {
  other.done_ = true;
}

}  // namespace audioinfo
