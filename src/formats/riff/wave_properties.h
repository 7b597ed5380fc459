// The technical properties of audio stored in a wave format, shared by the
// WAV and AVI readers.
#pragma once

#include <cstdint>
#include <optional>

#include "audioinfo/audio_state.h"
#include "formats/codecs/codec_registry.h"

namespace audioinfo {

// What a file says about its length in sample frames besides the codec's
// estimate from the stored bytes.
struct DeclaredFrames {
  // A WAV "fact" chunk: taken for a compressed format when it is not above
  // the count its blocks give, or when they give none (MPEG, whose count is
  // only estimated from the byte rate).
  std::optional<std::uint64_t> fact;
  // Counted from the stream itself (the chunks of a VBR AVI stream): taken as it is.
  std::optional<std::uint64_t> counted;
};

// Sets FormatTag and Bitrate from the stored format; Frequency, Channels,
// BitsPerSample and Samples from the decoded form; FormatString from the
// codec that decodes it; and Duration. Samples stays the byte count when no
// conversion opens and the file declares no length.
void SetWaveProperties(AudioState& state, const WaveFormatRecord& format, const WaveFormatEx& decoded,
                       std::uint64_t storedBytes, const DeclaredFrames& declared = {});

}  // namespace audioinfo
