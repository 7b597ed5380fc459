#include "formats/riff/decoded_format.h"

#include <limits>

namespace audioinfo {

std::optional<WaveFormatEx> DecodedFormatOf(const WaveFormatRecord& format, bool keepPcmCbSize) {
  if (format.header.wFormatTag == kWaveFormatPcm) {
    WaveFormatEx copy = format.header;
    if (!keepPcmCbSize) copy.cbSize = 0;
    return copy;
  }
  return SuggestDecodedFormat(format);
}

DecodedLength MeasureDecodedLength(const WaveFormatRecord& format, const WaveFormatEx& decoded,
                                   std::uint64_t sourceBytes) {
  DecodedLength result;
  std::optional<CodecConversion> conversion = CodecConversion::Open(format, decoded);
  if (!conversion) return result;
  // Open refuses a destination without a block alignment, so this divides safely.
  if (decoded.nBlockAlign != 0) result.frames = conversion->DestinationSize(sourceBytes) / decoded.nBlockAlign;
  result.exact = conversion->SizeIsExact();
  result.driver = conversion->driver();
  return result;
}

std::int32_t DurationInMilliseconds(std::uint64_t samples, std::int32_t frequency) {
  if (frequency <= 0) return 0;
  const auto f = static_cast<std::uint64_t>(frequency);
  constexpr std::uint64_t kLimit = std::numeric_limits<std::int32_t>::max();
  // Beyond this the product no longer fits, and the result is out of range anyway.
  if (samples > (std::numeric_limits<std::uint64_t>::max() - f) / 1000) return 0;
  const std::uint64_t ms = (samples * 1000 + f / 2) / f;
  return ms > kLimit ? 0 : static_cast<std::int32_t>(ms);
}

}  // namespace audioinfo
