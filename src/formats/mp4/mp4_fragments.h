// Fragmented files: the moof boxes after the moov, whose runs give the
// length and sample bytes of a track, and whose absolute offsets (tfhd base
// data offsets, tfra moof offsets) move when the moov grows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/mp4/mp4_file.h"

namespace audioinfo {

struct Mp4FragmentTotals {
  std::uint64_t duration = 0;  // in the track's timescale
  std::uint64_t bytes = 0;
};

// The sums over every fragment of a track. Damaged fragments count as far as they read.
Mp4FragmentTotals SumFragments(const Mp4File& file, const ByteSource& source, std::uint32_t trackId);

// A file offset stored in a box: where the field is, its width (4 or 8) and its value.
struct Mp4OffsetField {
  std::int64_t at = 0;
  int width = 8;
  std::uint64_t value = 0;
};

// Every absolute offset in the top-level boxes after the moov (tfhd base
// data offsets in moof, moof offsets in mfra's tfra). Null with error set
// when one of those boxes can't be read.
std::optional<std::vector<Mp4OffsetField>> OffsetFieldsAfterMoov(const Mp4File& file, const ByteSource& source,
                                                                 std::string& error);

}  // namespace audioinfo
