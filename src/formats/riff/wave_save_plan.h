// The save of a WAV file, planned in memory from the file's bytes and the
// state: which bytes change where, and the file's new length. The audio
// bytes are never part of a plan.
//
// After the save the file holds exactly one LIST "INFO", at most one "DISP",
// "cue " and LIST "adtl". One that stood before the "data" chunk is updated
// where it is when the new one fits its room (the chunk and the "JUNK"
// chunks right after it; what is left becomes "JUNK"), else it becomes
// "JUNK" and the new one goes after "data". After "data" come the managed
// chunks not placed before it (and a new "id3 " chunk when the state's tag
// moved to ID3v2 and the file has none), then every other chunk that stood
// there, in its old order. The file ends where the RIFF now ends.
#pragma once

#include <optional>

#include "audioinfo/audio_state.h"
#include "platform/byte_source.h"
#include "platform/file_patch.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// Most bytes a save moves or writes: the chunks after "data" are read into
// memory to be put after the new ones.
inline constexpr std::int64_t kMaxWaveSaveBytes = std::int64_t{256} << 20;

struct WaveSavePlan {
  WriteOutcome outcome;  // refused: the reason, and nothing is to be written
  PatchPlan patches;     // only the bytes that change; empty when none do
};

// Plans the save of the state into the WAV file the source reads. Selecting
// the cues leaves the last one current. Findings go to the diagnostics.
WaveSavePlan PlanWaveSave(const ByteSource& source, AudioState& state, Diagnostics& diagnostics);

}  // namespace audioinfo
