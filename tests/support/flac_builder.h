// FLAC files made in code: "fLaC", metadata blocks laid out by hand and a
// stand-in for the audio frames (a frame sync and counting bytes), and a
// view of a file's blocks for checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace audioinfo::test {

struct FlacBlockBytes {
  std::uint8_t type = 0;
  Bytes body;
};

FlacBlockBytes StreamInfoBlock(std::uint32_t rate = 44100, int channels = 2, int bits = 16,
                               std::uint64_t totalSamples = 44100);
// A Vorbis comment block: vendor and "KEY=value" entries.
FlacBlockBytes FlacCommentBlock(const std::string& vendor, const std::vector<std::string>& entries);
FlacBlockBytes FlacPaddingBlock(std::size_t length);
// A block of any type with counting bytes (an APPLICATION, PICTURE, ... stand-in).
FlacBlockBytes FlacOpaqueBlock(std::uint8_t type, std::size_t length);

// Frames of n bytes, starting with a frame sync.
Bytes FlacFrames(std::size_t n = 4000);

// leading, "fLaC", the blocks (the last one flagged last), the frames.
Bytes FlacFile(const std::vector<FlacBlockBytes>& blocks, const Bytes& frames = FlacFrames(), const Bytes& leading = {});

struct FlacBlockView {
  std::uint8_t type = 0;
  bool last = false;
  std::size_t offset = 0;
  Bytes bytes;  // header and body
};
// The blocks of a file after its leading bytes; the frames are what follows the last.
std::vector<FlacBlockView> FlacBlocks(const Bytes& file, std::size_t leading = 0);
Bytes FlacFramesOf(const Bytes& file, std::size_t leading = 0);

}  // namespace audioinfo::test
