// Saves in place: new bytes at given offsets of an open file and, if asked,
// a new length, carried out so that a failure leaves the old file. Writes
// that need new room come first, so a full disk is met before any old byte
// is overwritten; on any failure the old bytes and length are put back.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/file.h"
#include "platform/write_outcome.h"

namespace audioinfo {

struct FilePatch {
  std::int64_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

struct PatchPlan {
  std::vector<FilePatch> patches;  // in any order; they must not overlap
  std::int64_t newLength = -1;     // the file's length afterwards; -1 keeps it (or grows it to fit)
};

WriteOutcome ApplyFilePatches(File& file, const PatchPlan& plan);

}  // namespace audioinfo
