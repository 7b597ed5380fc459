// The technical properties of the first audio stream of an AVI file.
#pragma once

#include "audioinfo/audio_state.h"
#include "platform/byte_source.h"

namespace audioinfo {

// Fills Size, Samples, Duration, Frequency, Channels, BitsPerSample, Bitrate,
// FormatTag and FormatString from the first audio stream; the tag model's
// entries from the INFO list (family RIFF INFO, read only). On failure the
// properties keep what they had and Type stays FileTypeAvi.
void ReadAviAudio(AudioState& state, const ByteSource& source);

// 1 when the file is AVI with an audio stream, else -1.
int ProbeAviFile(const ByteSource& source);

}  // namespace audioinfo
