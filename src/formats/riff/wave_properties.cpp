#include "formats/riff/wave_properties.h"

#include "formats/riff/decoded_format.h"
#include "formats/riff/wave_format_description.h"

namespace audioinfo {

void SetWaveProperties(AudioState& state, const WaveFormatRecord& format, const WaveFormatEx& decoded,
                       std::uint64_t storedBytes) {
  state.FormatTag = format.header.wFormatTag;
  state.Channels = decoded.nChannels;
  state.Bitrate = static_cast<std::int32_t>(format.header.nAvgBytesPerSec * 8u);
  state.BitsPerSample = decoded.wBitsPerSample;
  state.Frequency = static_cast<std::int32_t>(decoded.nSamplesPerSec);

  std::uint64_t samples = storedBytes;
  DecodedLength length = MeasureDecodedLength(format, decoded, storedBytes);
  if (length.frames) samples = *length.frames;
  state.Samples = static_cast<std::int32_t>(static_cast<std::uint32_t>(samples));
  if (length.driver != CodecDriverId::None) DescribeWaveFormat(state, length.driver, format);
  state.Duration = DurationInMilliseconds(samples, state.Frequency);
}

}  // namespace audioinfo
