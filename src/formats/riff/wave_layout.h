// Where things lie in a RIFF WAVE file: the RIFF chunk (plain, or the 64-bit
// RF64 and BW64), its chunks in file order with their true sizes, and the
// first "data" chunk. Sizes come from the chunk headers, from "ds64" in the
// 64-bit forms, and from the file's length where a streamed file left them
// 0 or 0xFFFFFFFF.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "formats/riff/riff_io.h"

namespace audioinfo {

// Most chunks of a RIFF listed; a file of empty chunks must not make the
// list outgrow the memory.
inline constexpr std::size_t kMaxWaveChunks = 65536;

struct WaveDs64 {
  RiffChunk chunk;
  std::uint64_t riffSize = 0;
  std::uint64_t dataSize = 0;
  std::uint64_t sampleCount = 0;
};

struct WaveLayout {
  // Its size is the true one: from "ds64", or up to the end of the file for a
  // streamed file.
  RiffChunk riff;
  bool wide = false;              // RF64 or BW64
  std::optional<WaveDs64> ds64;   // the first chunk of a wide file
  bool riffSizeOpen = false;      // the RIFF's size was left 0 or all ones
  bool dataSizeOpen = false;      // the first "data" chunk's was, and it runs to the end of the file
  // Every chunk that lies within the RIFF, in file order, with true sizes.
  std::vector<RiffChunk> chunks;
  std::optional<std::size_t> data;  // the first "data" chunk among them
  std::optional<RiffChunk> overrun;  // the chunk that ran past the RIFF and ended the list
  // Where the list ends: after the last chunk listed. Bytes from here to the
  // RIFF's end did not read as chunks (a chunk running past the RIFF, a
  // broken header, or more chunks than are listed).
  std::int64_t listedEnd = 0;
  std::int64_t fileSize = 0;

  // The end of the RIFF's data as the file holds it.
  std::int64_t RiffEndInFile() const { return std::min(riff.DataEnd(), fileSize); }
};

// Notes a chunk whose writer left out its pad byte.
void NotePadMissing(Diagnostics& diagnostics, const RiffChunk& chunk);

// The layout of the first top-level RIFF WAVE (or RF64 or BW64 WAVE) chunk;
// none when there is none.
std::optional<WaveLayout> ReadWaveLayout(RiffReader& riff, Diagnostics& diagnostics);

}  // namespace audioinfo
