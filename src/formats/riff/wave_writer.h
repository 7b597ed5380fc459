// Writes the state's INFO text, title and cue points into a WAV file in
// place: the metadata chunks are replaced where they are or after the "data"
// chunk, every other chunk is kept, and the audio is never touched.
#pragma once

#include "audioinfo/audio_state.h"
#include "audioinfo/types.h"
#include "platform/write_outcome.h"

namespace audioinfo {

// Saves the state into the file (see wave_save_plan.h for the layout). A
// refused or failed save leaves the file as it was and says why.
WriteOutcome WriteWaveFile(AudioState& state, const Path& path);

}  // namespace audioinfo
