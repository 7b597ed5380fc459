// The technical properties of a stream whose container names its rate,
// channels, sample size and length in sample frames (AIFF, WavPack,
// Monkey's Audio): Duration in ms, Samples per channel, Bitrate in bit/s
// averaged over the audio bytes, Size the audio bytes.
#pragma once

#include <cstdint>

#include "audioinfo/audio_state.h"

namespace audioinfo {

struct StreamFigures {
  std::int64_t frequency = 0;
  std::int64_t channels = 0;
  std::int64_t bitsPerSample = 0;
  std::int64_t samples = 0;     // sample frames
  std::int64_t audioBytes = 0;  // the stream's bytes, tags and other chunks not counted
};

// Sets the properties, each kept within 32 bits; a length beyond them never
// wraps to a negative count.
void SetStreamFigures(AudioState& state, const StreamFigures& figures);

}  // namespace audioinfo
