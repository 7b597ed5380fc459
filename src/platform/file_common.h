// Pieces of the file layer that are the same on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace audioinfo {

// The test seam of SetWriteLimitForTesting (file.h), the same on every
// platform: what the limit allows of count bytes (all of them without one),
// and whether a limit is set.
std::size_t AllowedBytes(std::size_t count);
bool WriteLimitSetForTesting();
// Runs the step SetBeforeSaveLockForTesting gave, once: where a writer asks
// for the save lock.
void RunBeforeSaveLockForTesting();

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
