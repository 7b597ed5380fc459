// Pieces of the file layer that are the same on every platform.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace audioinfo {

// Copies length bytes through a memory buffer of at most 1 MiB; false when the
// source ends early or a write fails.
bool CopyThroughBuffer(const File& from, std::int64_t fromOffset, File& to, std::int64_t toOffset,
                       std::int64_t length);

// Makes candidate names for a temporary file: stem, eight random letters, ".tmp".
class TemporaryNames {
 public:
  explicit TemporaryNames(std::string stem);
  std::string Next();

 private:
  std::string stem_;
  std::uint64_t state_;
};

}  // namespace audioinfo
