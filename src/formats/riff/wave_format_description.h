// The one-line text of FormatString for audio stored in a wave format: the
// serving codec's name for the format tag and its details text.
#pragma once

#include "audioinfo/audio_state.h"
#include "formats/codecs/codec_registry.h"

namespace audioinfo {

// Sets FormatString to "<tag name> <details>" as the driver names them;
// leaves it unchanged when the driver can't give both.
void DescribeWaveFormat(AudioState& state, CodecDriverId driver, const WaveFormatRecord& format);

}  // namespace audioinfo
