// A track's sample table (stbl): sample sizes, durations, and where each
// sample lies in the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/mp4/mp4_tree.h"

namespace audioinfo {

struct Mp4Sample {
  std::int64_t offset = 0;
  std::uint32_t size = 0;
  std::uint64_t start = 0;     // in the track's timescale
  std::uint32_t duration = 0;  // the same
};

// The sum of the sizes in stsz; null when there is no valid stsz.
std::optional<std::uint64_t> TotalSampleBytes(const Mp4Tree& moov, int stbl);

// Every sample of the table, at most maxSamples of them; null with error
// set when the tables disagree or are damaged.
std::optional<std::vector<Mp4Sample>> SampleList(const Mp4Tree& moov, int stbl, std::size_t maxSamples,
                                                 std::string& error);

// The full box's version (its first byte) and the bytes after version and flags.
struct FullBox {
  std::uint8_t version = 0;
  std::uint32_t flags = 0;
  ByteCursor body;
};
std::optional<FullBox> ReadFullBox(ByteSpan payload);

}  // namespace audioinfo
