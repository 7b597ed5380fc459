// AIFF and AIFF-C files laid out byte by byte: COMM with its 80-bit rate,
// SSND, text chunks, MARK markers and any other chunk.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/test_files.h"

namespace audioinfo::test {

// The 10 bytes of an 80-bit IEEE extended float holding a whole rate.
Bytes ExtendedRate(std::uint32_t rate);

struct AiffCommLayout {
  std::uint16_t channels = 2;
  std::uint32_t frames = 4410;
  std::uint16_t bits = 16;
  std::uint32_t rate = 44100;
  std::string compression;  // AIFF-C only: "NONE", "sowt", "fl32", ...
  std::string compressionName;
};

Bytes AiffComm(const AiffCommLayout& comm, bool aifc);
// An SSND chunk's data: offset and block size 0, then the audio bytes.
Bytes AiffSound(std::size_t audioBytes);
// A MARK chunk's data of (id, position, name) markers.
Bytes AiffMarkers(const std::vector<std::tuple<std::uint16_t, std::uint32_t, std::string>>& markers);

struct AiffFileLayout {
  bool aifc = false;
  AiffCommLayout comm;
  // Chunks (id, data) before and after SSND.
  std::vector<std::pair<std::string, Bytes>> before, after;
};

// FORM, COMM (AIFF-C: FVER first), the chunks before, SSND with the audio
// the frames need, the chunks after.
Bytes AiffFile(const AiffFileLayout& layout);

}  // namespace audioinfo::test
