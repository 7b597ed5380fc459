// A temporary file holding the fuzzer's input, removed at the end of scope.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Owns one uniquely named file under /tmp. An empty path_ means creating or writing it failed, so
// check ok() before using path(). Copying is disabled because two owners would unlink the same
// file.
class FuzzFile {
 public:
  FuzzFile(const std::uint8_t* data, std::size_t size) {
    char name[] = "/tmp/audioinfo-fuzz-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd < 0) return;
    bool ok = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (ok) path_ = name;
    else ::unlink(name);
  }
  ~FuzzFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  FuzzFile(const FuzzFile&) = delete;
  FuzzFile& operator=(const FuzzFile&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
