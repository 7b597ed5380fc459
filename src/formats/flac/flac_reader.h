// Reads a native FLAC file: STREAMINFO's properties, the Vorbis comment
// block's fields, and the bit rate from the bytes of the audio frames.
#pragma once

#include <string>

#include "audioinfo/audio_state.h"
#include "formats/flac/flac_metadata.h"
#include "platform/byte_source.h"

namespace audioinfo {

void ReadFlacFile(AudioState& state, const ByteSource& source);
// 1 when the source holds a FLAC stream's metadata, 0 when not.
int ProbeFlacFile(const ByteSource& source);

// The properties of a FLAC stream (native or in Ogg) of audioBytes bytes of
// frames; the format text begins with codecName.
void SetFlacProperties(AudioState& state, const FlacStreamInfo& info, std::int64_t audioBytes,
                       std::string_view codecName);

// "Mono", "Stereo", or "6 channels".
std::string ChannelWords(int channels);

}  // namespace audioinfo
