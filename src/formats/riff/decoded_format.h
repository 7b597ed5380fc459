// What stored audio decodes to, shared by the WAV and AVI readers: the
// decoded PCM format, the decoded length in sample frames, and the duration.
#pragma once

#include <cstdint>
#include <optional>

#include "formats/codecs/codec_registry.h"

namespace audioinfo {

// PCM decodes to a copy of its own header; other formats to the PCM form a
// codec suggests. None when no codec decodes the format.
std::optional<WaveFormatEx> DecodedFormatOf(const WaveFormatRecord& format, bool keepPcmCbSize = false);

struct DecodedLength {
  std::optional<std::uint64_t> frames;  // none when no conversion opens
  bool exact = false;                   // from the block structure, not estimated from the byte rate
  CodecDriverId driver = CodecDriverId::None;
};

// The sample frames that sourceBytes of the stored format decode to, and the
// driver that serves the conversion.
DecodedLength MeasureDecodedLength(const WaveFormatRecord& format, const WaveFormatEx& decoded,
                                   std::uint64_t sourceBytes);

// A count for a signed 32-bit property: beyond 2^31 - 1 it stays there
// rather than wrapping (huge and 64-bit WAV files).
constexpr std::int32_t SaturateToInt32(std::uint64_t value) {
  return value > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(value);
}

// 1000 * samples / frequency, rounded half away from zero; 0 when the
// frequency is not positive or the result leaves the signed 32-bit range.
std::int32_t DurationInMilliseconds(std::uint64_t samples, std::int32_t frequency);

}  // namespace audioinfo
