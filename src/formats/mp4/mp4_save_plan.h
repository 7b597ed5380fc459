// What a save of an MP4 file writes: nothing when no field and no cue
// changed; the new ilst (and, for changed cues, the new chapters) in place
// when they fit in the old room (the ilst's, with the free boxes after it),
// when the moov is the file's last box, or when a free box after the moov
// takes the growth. Else, for a file with more than kMp4CopyLimit bytes after
// its moov, the new moov at the end of the file and the old one made a free
// box (nothing of the media moves); otherwise, and for fragmented files, a
// new file with the grown moov and every offset past it (chunk offsets,
// fragment base offsets, tfra entries) moved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "platform/byte_source.h"
#include "platform/file_patch.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// The free space a moov that grows is given inside its meta, so that the
// next saves fit.
inline constexpr std::int64_t kMp4Padding = 2048;

// Past this many bytes after the moov, a moov that must grow goes to the end
// of the file rather than the file being copied to move them.
inline constexpr std::int64_t kMp4CopyLimit = std::int64_t{16} << 20;

// Sets the copy limit for the tests on this thread while it lives.
class ScopedMp4CopyLimitForTesting {
 public:
  explicit ScopedMp4CopyLimitForTesting(std::int64_t limit);
  ~ScopedMp4CopyLimitForTesting();
  ScopedMp4CopyLimitForTesting(const ScopedMp4CopyLimitForTesting&) = delete;
  ScopedMp4CopyLimitForTesting& operator=(const ScopedMp4CopyLimitForTesting&) = delete;

 private:
  std::int64_t previous_;
};

struct Mp4SavePlan {
  WriteOutcome outcome;  // a refusal, or success
  bool nothingToWrite = false;
  // What of a changed cue list the file does not hold after the save
  // (empty when the chapters are the cues).
  std::string cuesNotWritten;
  bool moovAtEnd = false;  // the in-place save puts the new moov at the end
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
