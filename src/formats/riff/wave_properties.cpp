#include "formats/riff/wave_properties.h"

#include <limits>
#include <string>

#include "formats/riff/decoded_format.h"
#include "formats/riff/wave_format_description.h"

namespace audioinfo {
namespace {

// Without an exact count, a fact chunk is still bounded by what the bytes
// could hold: MPEG's densest frames carry 16 samples a byte (Layer II at
// 8 kbit/s and 16 kHz), so three times that is beyond any stream.
constexpr std::uint64_t kMaxFramesPerStoredByte = 48;

std::uint64_t ChooseFrames(AudioState& state, const WaveFormatRecord& format, std::uint64_t storedBytes,
                           const DecodedLength& length, const DeclaredFrames& declared) {
  if (declared.counted) return *declared.counted;
  const std::optional<std::uint64_t>& estimate = length.frames;
  const std::uint64_t fallback = estimate ? *estimate : storedBytes;
  if (!declared.fact || format.header.wFormatTag == kWaveFormatPcm) return fallback;
  // Only a count from the block structure bounds the fact chunk; one from the
  // byte rate (MPEG) is rougher than the count the encoder wrote.
  if (estimate && length.exact && *declared.fact > *estimate) {
    state.diagnostics.Note("fact-ignored", -1, [&] {
      return "the fact chunk's " + std::to_string(*declared.fact) + " samples exceed the " +
             std::to_string(*estimate) + " the audio bytes hold; the estimate is used";
    });
    return fallback;
  }
  const bool beyondBytes = storedBytes <= std::numeric_limits<std::uint64_t>::max() / kMaxFramesPerStoredByte &&
                           *declared.fact > storedBytes * kMaxFramesPerStoredByte;
  if (!length.exact && beyondBytes) {
    state.diagnostics.Note("fact-ignored", -1, [&] {
      return "the fact chunk's " + std::to_string(*declared.fact) + " samples are more than " +
             std::to_string(storedBytes) + " audio bytes can hold";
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
  const std::uint64_t samples = ChooseFrames(state, format, storedBytes, length, declared);
  state.Samples = SaturateToInt32(samples);
  if (length.driver != CodecDriverId::None) DescribeWaveFormat(state, length.driver, format);
  state.Duration = DurationInMilliseconds(samples, state.Frequency);
}

}  // namespace audioinfo
