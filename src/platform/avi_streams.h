// The audio streams of AVI files: finds the first audio stream ("strh" of
// type "auds" and its "strf") in the header list of a RIFF "AVI " file, with
// its length in blocks and its stored wave-format bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audioinfo/types.h"

namespace audioinfo {

struct AviAudioStream {
  // dwLength of the stream header: the stream's length in blocks; 0 when the
  // header is too short to hold it.
  std::uint32_t length = 0;
  // The "strf" bytes, at most the 180 of a wave-format record; none when
  // the stream has no format chunk.
  std::optional<std::vector<std::uint8_t>> format;
};

struct AviStreams {
  // The file begins with a RIFF "AVI " chunk holding a LIST "hdrl".
  bool isAvi = false;
  std::optional<AviAudioStream> firstAudio;
};

// Looks into a file as AVI; none when the file can't be opened.
std::optional<AviStreams> ReadAviStreams(const Path& path);

}  // namespace audioinfo
