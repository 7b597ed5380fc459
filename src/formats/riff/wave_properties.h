// The technical properties of audio stored in a wave format, shared by the
// WAV and AVI readers.
#pragma once

#include <cstdint>

#include "audioinfo/audio_state.h"
#include "platform/codec_registry.h"

namespace audioinfo {

// Sets FormatTag and Bitrate from the stored format; Frequency, Channels,
// BitsPerSample and Samples from the decoded form; FormatString from the
// codec that decodes it; and Duration. Samples stays the byte count when no
// conversion opens.
void SetWaveProperties(AudioState& state, const WaveFormatRecord& format, const WaveFormatEx& decoded,
                       std::uint64_t storedBytes);

}  // namespace audioinfo
