// The technical properties in one unit whatever the format: Bitrate and
// Samples keep each format's own unit (the format row names it), these give
// bit/s and seconds for every type, for hosts that compute across formats.
#pragma once

#include <cstdint>
#include <string_view>

#include "audioinfo/audio_information.h"

namespace audioinfo {

// The bit rate in bit/s; 0 when the file has none.
std::int64_t BitrateBitsPerSecond(const AudioInformation2& object);
// The length in seconds: the sample frames over the frequency where the
// reader counted them, else Duration; rounded to the microsecond.
double DurationSeconds(const AudioInformation2& object);

// Bitrate in bit/s for a unit a format row names ("bit/s", "kbit/s"); -1 for
// a unit it doesn't know.
std::int64_t BitsPerSecondScale(std::string_view bitrateUnit);
// Samples per sample frame for a samples unit a row names: 1 for "sample
// frames", 0 for one counted over every channel; -1 for a unit it doesn't know.
int SamplesPerFrame(std::string_view samplesUnit);

}  // namespace audioinfo
