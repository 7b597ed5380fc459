// Monkey's Audio and WavPack streams laid out byte by byte: the headers
// their readers look at, then filler for the compressed audio.
#pragma once

#include <cstdint>

#include "support/test_files.h"

namespace audioinfo::test {

struct MonkeyLayout {
  std::uint16_t version = 3990;  // below 3980: the old single header
  std::uint16_t compressionLevel = 2000;
  std::uint16_t channels = 2;
  std::uint16_t bits = 16;
  std::uint32_t rate = 44100;
  std::uint32_t blocksPerFrame = 73728;  // the old header's is fixed by version
  std::uint32_t totalFrames = 3;
  std::uint32_t finalFrameBlocks = 1000;
  std::uint32_t frameBytes = 4000;  // the compressed audio that follows
};

Bytes MonkeyStream(const MonkeyLayout& layout);

struct WavPackLayout {
  std::uint16_t version = 0x410;
  std::uint32_t rateIndex = 9;  // 44100
  bool mono = false;
  std::uint32_t bytesPerSample = 2;
  std::int64_t totalSamples = 44100;  // -1: unknown
  std::uint32_t blockSamples = 22050;
  std::uint32_t blocks = 2;
  std::uint32_t blockBody = 200;  // bytes of (filler) sub-blocks per block
  std::uint32_t customRate = 0;   // with rateIndex 15: an ID_SAMPLE_RATE sub-block
  std::uint8_t channelInfo = 0;   // non-zero: an ID_CHANNEL_INFO sub-block
};

Bytes WavPackStream(const WavPackLayout& layout);

}  // namespace audioinfo::test
