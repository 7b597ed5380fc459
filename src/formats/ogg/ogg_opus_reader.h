// Reads an Ogg Opus file: OpusHead's channels, input rate, pre-skip and
// gain, the length from the last granule position less the pre-skip (at
// 48 kHz, as decoders play it), and the fields of OpusTags.
#pragma once

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_stream_headers.h"
#include "platform/byte_source.h"

namespace audioinfo {

void ReadOggOpusFile(AudioState& state, const ByteSource& source);
int ProbeOggOpusFile(const ByteSource& source);

// How many header packets an Opus stream has (two), when the first is OpusHead.
std::optional<std::size_t> OpusHeaderCount(const std::vector<std::uint8_t>& first);

// Notes that the stream holds another codec than the reader's and gives up
// with the state reset; the codec is named when it is known.
void RefuseOtherCodec(AudioState& state, const ByteSource& source, std::string_view wanted);

}  // namespace audioinfo
