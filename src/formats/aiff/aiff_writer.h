// Saves of AIFF files. The fields the host changed since the read go into
// the chunks that hold them: the text chunks where the file has them, the
// ID3 chunk's tag (made when a changed field has no chunk of its own), the
// "MARK" chunk for the cue points. Every other chunk keeps its bytes and
// its order; new chunks go at the end of the FORM. The file is patched in
// place when the audio stays where it is, else written anew beside it and
// put in its place.
#pragma once

#include <cstdint>
#include <vector>

#include "audioinfo/audio_state.h"
#include "platform/byte_source.h"
#include "platform/file_patch.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// A part of the new file: old bytes (from >= 0) or new ones.
struct AiffPiece {
  std::int64_t from = -1;
  std::int64_t length = 0;
  std::vector<std::uint8_t> bytes;
};

struct AiffSavePlan {
  WriteOutcome outcome;              // refused: nothing is written, and why
  bool unchanged = false;            // the file already holds the state
  bool rewrite = false;              // the new file is the pieces, written anew
  std::vector<AiffPiece> pieces;     // when rewrite
  PatchPlan patches;                 // when in place
};

AiffSavePlan PlanAiffSave(const ByteSource& source, const AudioState& state, Diagnostics& diagnostics);

WriteOutcome WriteAiffFile(AudioState& state, const Path& path);

}  // namespace audioinfo
