#pragma once

#include "platform/byte_source.h"

namespace audioinfo {

// 1 when the source has a top-level "RIFF" (or RF64 or BW64) chunk of form
// "WAVE" (other top-level chunks are skipped), 0 when not, -2 when it can't
// be read.
int ProbeWaveFile(const ByteSource& source);

}  // namespace audioinfo
