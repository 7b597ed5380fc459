// MPEG audio frames for fixtures: a valid header followed by zero bytes up to
// the frame's real length.
#pragma once

#include <cstdint>
#include <vector>

#include "support/test_files.h"

namespace audioinfo::test {

enum class Mode { Stereo = 0, JointStereo = 1, DualChannel = 2, Mono = 3 };

struct FrameKind {
  int version = 1;  // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
  int layer = 3;
  int bitrate = 128;  // kbit/s; must be in the table of the version and layer
  int sampleRate = 44100;
  Mode mode = Mode::JointStereo;
  bool padding = false;
};

// The 4 header bytes (no CRC, no emphasis).
std::uint32_t FrameHeaderWord(const FrameKind& kind);
// The frame's length in bytes, padding included.
int FrameBytes(const FrameKind& kind);
// One frame: header and zero bytes.
Bytes Frame(const FrameKind& kind);
// count frames of one kind.
Bytes Frames(const FrameKind& kind, int count);
// Frames whose bit rates follow the list, one frame per entry.
Bytes FramesWithRates(FrameKind kind, const std::vector<int>& rates);

void Append(Bytes& to, const Bytes& more);

}  // namespace audioinfo::test
