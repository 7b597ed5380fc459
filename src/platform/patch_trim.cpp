/*
 * Compares each patch with the bytes the file already holds and replaces the plan's patches by
 * smaller ones that cover the differing runs. Old bytes are read piece by piece, while one list of
 * runs is kept for the whole patch. The plan is assigned only after the last read succeeded, so a
 * false return leaves it unchanged.
 */
#include "platform/patch_trim.h"

#include <algorithm>
#include <cstring>

namespace audioinfo {
namespace {

constexpr std::size_t kPieceBytes = 1 << 20;

// The runs of a patch's bytes within [0, inFile) that differ from old, with
// gaps shorter than kPatchMergeGap closed.
void AddDifferingRuns(const FilePatch& patch, std::int64_t base, const std::uint8_t* old, std::size_t count,
                      std::vector<std::pair<std::int64_t, std::int64_t>>& runs) {
  std::size_t i = 0;
  while (i < count) {
    if (patch.bytes[static_cast<std::size_t>(base) + i] == old[i]) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < count && patch.bytes[static_cast<std::size_t>(base) + j] != old[j]) ++j;
    const std::int64_t start = base + static_cast<std::int64_t>(i);
    const std::int64_t stop = base + static_cast<std::int64_t>(j);
    // Offsets count from the patch's start, not the piece's, so a run cut at a piece boundary
    // meets its other half with a gap of 0 and is joined. Runs [0, 10) and [100, 120) become [0,
    // 120), equal bytes included; a gap of exactly 4096 stays open.
    if (!runs.empty() && start - runs.back().second < kPatchMergeGap) {
      runs.back().second = stop;
    } else {
      runs.emplace_back(start, stop);
    }
    i = j;
  }
}

}  // namespace

bool TrimPatchesToChanges(const ByteSource& file, std::int64_t oldLength, PatchPlan& plan) {
  std::vector<FilePatch> trimmed;
  std::vector<std::uint8_t> old;
  for (FilePatch& patch : plan.patches) {
    const std::int64_t size = static_cast<std::int64_t>(patch.bytes.size());
    // With an old length of 100, a 30-byte patch at 90 has 10 bytes to compare; one at 150 gives
    // -50, clamped to 0, and is all new room.
    const std::int64_t inFile = std::clamp<std::int64_t>(oldLength - patch.offset, 0, size);
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;  // within the patch
    for (std::int64_t at = 0; at < inFile; at += static_cast<std::int64_t>(kPieceBytes)) {
      const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(inFile - at, kPieceBytes));
      old.resize(count);
      if (file.ReadAt(patch.offset + at, old.data(), count) != static_cast<std::int64_t>(count)) return false;
      AddDifferingRuns(patch, at, old.data(), count, runs);
    }
    // The part beyond the old end is new room: written whole, after the runs.
    if (inFile < size) {
      if (!runs.empty() && inFile - runs.back().second < kPatchMergeGap) {
        runs.back().second = size;
      } else {
        runs.emplace_back(inFile, size);
      }
    }
    // A patch equal to the file has no runs and drops out of the plan.
    for (const auto& [start, stop] : runs) {
      FilePatch piece;
      piece.offset = patch.offset + start;
      piece.bytes.assign(patch.bytes.begin() + start, patch.bytes.begin() + stop);
      trimmed.push_back(std::move(piece));
    }
  }
  plan.patches = std::move(trimmed);
  return true;
}

}  // namespace audioinfo
