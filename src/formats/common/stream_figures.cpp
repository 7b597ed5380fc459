#include "formats/common/stream_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace audioinfo {
namespace {

std::int32_t Clamped(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void SetStreamFigures(AudioState& state, const StreamFigures& f) {
  state.Frequency = Clamped(f.frequency);
  state.Channels = Clamped(f.channels);
  state.BitsPerSample = Clamped(f.bitsPerSample);
  state.Samples = Clamped(f.samples);
  state.Size = Clamped(f.audioBytes);
  if (f.frequency <= 0 || f.samples <= 0) return;
  // Samples are capped so the milliseconds stay within 64 bits; the rate's
  // product may not, so it is worked out in floating point.
  const std::int64_t samples = std::min<std::int64_t>(f.samples, std::int64_t{1} << 50);
  state.Duration = Clamped((samples * 1000 + f.frequency / 2) / f.frequency);
  const double bitrate = static_cast<double>(std::max<std::int64_t>(f.audioBytes, 0)) * 8.0 *
                         static_cast<double>(f.frequency) / static_cast<double>(samples);
  state.Bitrate = Clamped(bitrate >= 2147483647.0 ? std::int64_t{2147483647} : std::llround(bitrate));
}

}  // namespace audioinfo
