// An MP4 file as its reader and writer see it: the top-level boxes and the
// moov held in memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "formats/mp4/mp4_tree.h"
#include "platform/byte_source.h"

namespace audioinfo {

struct Mp4File {
  std::vector<Mp4Box> top;
  std::size_t moovIndex = 0;  // in top
  Mp4Tree moov;

  const Mp4Box& moovBox() const { return top[moovIndex]; }
  bool fragmented() const;
};

// A moov larger than this is no audio file's (a day of AAC needs some 4 MB).
inline constexpr std::int64_t kMaxMoovBytes = 256 << 20;

// Null with error set when the file is no MP4 file or is damaged.
std::optional<Mp4File> OpenMp4File(const ByteSource& source, std::string& error);

// Whether the first bytes look like an MP4 file: an ftyp box, or a moov,
// mdat, free, skip or wide box, with a size that fits.
bool LooksLikeMp4(ByteSpan head, std::int64_t fileSize);

}  // namespace audioinfo
