// The content probes behind the Is...File methods.
#pragma once

#include "audioinfo/audio_state.h"
#include "audioinfo/types.h"

namespace audioinfo {

// The raw answer of a type's probe; 0 for a type without one.
int RunProbe(AudioState& state, std::int16_t type, const Path& path);

// The search of IsAudioFile, starting from state.Type: the final probe result.
int SearchAudioFormats(AudioState& state, const Path& path);

}  // namespace audioinfo
