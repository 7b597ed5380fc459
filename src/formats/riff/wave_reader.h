// Reads the technical properties, the INFO text, the title and the cue
// points of a RIFF WAVE file (plain, RF64 or BW64) into the state.
#pragma once

#include "audioinfo/audio_state.h"
#include "formats/riff/wave_metadata.h"
#include "platform/byte_source.h"

namespace audioinfo {

// Fills the freshly reset state. A file that can't be understood leaves Type
// at FileTypeNone and the state reset; one whose size can't be had leaves
// the state as it was and Type at FileTypeNone. Findings go to the state's
// diagnostics.
void ReadWaveFile(AudioState& state, const ByteSource& source);

}  // namespace audioinfo
