// A save plan carried out on bytes in memory, for the fuzz targets that
// check the save path as well as the read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/file_patch.h"

namespace audioinfo::fuzz {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

inline std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, const PatchPlan& plan) {
  for (const FilePatch& patch : plan.patches) {
    const auto end = static_cast<std::size_t>(patch.offset) + patch.bytes.size();
    if (bytes.size() < end) bytes.resize(end);
    std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + patch.offset);
  }
  if (plan.newLength >= 0) bytes.resize(static_cast<std::size_t>(plan.newLength));
  return bytes;
}

}  // namespace audioinfo::fuzz
