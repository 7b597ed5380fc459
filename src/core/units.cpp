/*
 * Turns an object's own figures into bit/s and seconds through the unit texts of its type's row. A
 * type without a row is taken to count in bit/s and sample frames; an unknown unit gives a bit
 * rate of 0 and leaves the length to Duration.
 */
#include "core/units.h"

#include <algorithm>
#include <cmath>

#include "core/format_registry.h"

namespace audioinfo {

std::int64_t BitsPerSecondScale(std::string_view bitrateUnit) {
  if (bitrateUnit == "bit/s") return 1;
  if (bitrateUnit == "kbit/s") return 1000;
  return -1;
}

int SamplesPerFrame(std::string_view samplesUnit) {
  if (samplesUnit == "sample frames") return 1;
  if (samplesUnit == "samples of both channels") return 0;
  return -1;
}

std::int64_t BitrateBitsPerSecond(const AudioInformation2& object) {
  const FormatRow* row = FormatRowOfType(object.Type());
  const std::int64_t scale = row ? BitsPerSecondScale(row->bitrateUnit) : 1;
  return object.Bitrate() > 0 && scale > 0 ? object.Bitrate() * scale : 0;
}

double DurationSeconds(const AudioInformation2& object) {
  const FormatRow* row = FormatRowOfType(object.Type());
  double frames = object.Samples();
  const int perFrame = row ? SamplesPerFrame(row->samplesUnit) : 1;
  // 88200 samples over 2 channels are 44100 frames, 1 second at 44100 Hz. Without channels frames
  // becomes 0, which selects Duration below.
  if (perFrame == 0) frames = object.Channels() > 0 ? frames / object.Channels() : 0;
  if (perFrame < 0) frames = 0;
  const double seconds = frames > 0 && object.Frequency() > 0 ? frames / object.Frequency()
                                                               : std::max(object.Duration(), 0) / 1000.0;
  return std::round(seconds * 1e6) / 1e6;
}

}  // namespace audioinfo
