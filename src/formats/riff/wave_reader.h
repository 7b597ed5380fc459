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
inline constexpr std::int32_t kMaxWaveCues = 65536;

}  // namespace audioinfo
