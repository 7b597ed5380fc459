#pragma once

#include "audioinfo/types.h"

namespace audioinfo {

// 1 when the file has a top-level "RIFF" chunk of form "WAVE" (other
// top-level chunks are skipped), 0 when not, -2 when it can't be opened.
int ProbeWaveFile(const Path& path);

}  // namespace audioinfo
