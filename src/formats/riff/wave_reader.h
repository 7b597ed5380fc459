// Reads the technical properties, the INFO text, the title and the cue
// points of a RIFF WAVE file into the state.
#pragma once

#include "audioinfo/audio_state.h"
#include "audioinfo/types.h"

namespace audioinfo {

// Fills the freshly reset state. A file that can't be understood leaves Type
// at FileTypeNone and the state reset; nothing is reported otherwise.
void ReadWaveFile(AudioState& state, const Path& path);

// Most cue points taken from one file, whatever its "cue " chunks declare.
// Cues of a later "cue " chunk go after the current cue, so the cap also
// bounds the work of inserting them.
inline constexpr std::int32_t kMaxWaveCues = 16384;

}  // namespace audioinfo
