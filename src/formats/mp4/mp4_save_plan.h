// What a save of an MP4 file writes: nothing when no field changed; the new
// ilst in place when it fits in the old one's room (with the free boxes
// after it), when the moov is the file's last box, or when a free box after
// the moov takes the growth; else a new file with the grown moov and every
// offset past it (chunk offsets, fragment base offsets, tfra entries) moved.
#pragma once

#include <cstdint>
#include <vector>

#include "audioinfo/audio_state.h"
#include "platform/byte_source.h"
#include "platform/file_patch.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// The free space a moov that grows is given inside its meta, so that the
// next saves fit.
inline constexpr std::int64_t kMp4Padding = 2048;

struct Mp4SavePlan {
  WriteOutcome outcome;  // a refusal, or success
  bool nothingToWrite = false;
  // The state's cues are not the file's chapters: MP4 chapters are not written.
  bool cuesNotWritten = false;
  bool rewrite = false;
  PatchPlan patches;  // the save in place
  // The new file of a rewrite: the old bytes before the moov, the new moov,
  // the old bytes after it, then the moved offsets patched.
  std::int64_t moovBegin = 0;
  std::int64_t moovEnd = 0;
  std::vector<std::uint8_t> newMoov;
  std::vector<FilePatch> movedOffsets;  // at offsets of the new file
};

Mp4SavePlan PlanMp4Save(const ByteSource& source, const AudioState& state);

// The file the plan makes of the old bytes (for fuzz targets and tests).
std::vector<std::uint8_t> ApplyMp4SavePlan(ByteSpan old, const Mp4SavePlan& plan);

}  // namespace audioinfo
