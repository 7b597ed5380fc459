#include "formats/riff/wave_properties.h"

#include <string>

#include "formats/riff/decoded_format.h"
#include "formats/riff/wave_format_description.h"

namespace audioinfo {
namespace {

std::uint64_t ChooseFrames(AudioState& state, const WaveFormatRecord& format, std::uint64_t storedBytes,
                           const std::optional<std::uint64_t>& estimate, const DeclaredFrames& declared) {
  if (declared.counted) return *declared.counted;
  const std::uint64_t fallback = estimate ? *estimate : storedBytes;
  if (!declared.fact || format.header.wFormatTag == kWaveFormatPcm) return fallback;
  if (estimate && *declared.fact > *estimate) {
    state.diagnostics.Note("fact-ignored", -1, [&] {
      return "the fact chunk's " + std::to_string(*declared.fact) + " samples exceed the " +
             std::to_string(*estimate) + " the audio bytes hold; the estimate is used";
    });
    return fallback;
  }
  return *declared.fact;
}

}  // namespace

void SetWaveProperties(AudioState& state, const WaveFormatRecord& format, const WaveFormatEx& decoded,
                       std::uint64_t storedBytes, const DeclaredFrames& declared) {
  state.FormatTag = format.header.wFormatTag;
  state.Channels = decoded.nChannels;
  state.Bitrate = static_cast<std::int32_t>(format.header.nAvgBytesPerSec * 8u);
  state.BitsPerSample = decoded.wBitsPerSample;
  state.Frequency = static_cast<std::int32_t>(decoded.nSamplesPerSec);

  DecodedLength length = MeasureDecodedLength(format, decoded, storedBytes);
  const std::uint64_t samples = ChooseFrames(state, format, storedBytes, length.frames, declared);
  state.Samples = SaturateToInt32(samples);
  if (length.driver != CodecDriverId::None) DescribeWaveFormat(state, length.driver, format);
  state.Duration = DurationInMilliseconds(samples, state.Frequency);
}

}  // namespace audioinfo
