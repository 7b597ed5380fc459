// The stream header of a Musepack file: the "MP+" layout of stream version 7,
// the packed first word of stream versions 4 to 6, and the "MPCK" magic of
// stream version 8, whose packets mpc_sv8.h reads.
#pragma once

#include <array>
#include <cstdint>

#include "audioinfo/types.h"
#include "platform/byte_source.h"

namespace audioinfo {

// The header words that are read: words 0 to 2, little-endian.
inline constexpr std::size_t kMpcHeaderBytes = 12;
using MpcHeaderBytes = std::array<std::uint8_t, kMpcHeaderBytes>;

struct MpcHeaderInfo {
  std::uint32_t streamVersion = 0;
  std::uint32_t headerBitrate = 0;  // 0 for the "MP+" layout
  std::uint32_t frameCount = 0;
  std::int64_t fileLength = 0;
  std::uint32_t profileIndex = 0;

  // What the acceptance test and the properties need besides.
  bool mpPlusLayout = false;  // "MP+" and byte 3 at least 7
  bool sv8 = false;           // "MPCK": the rest is in packets
  bool intensityStereo = false;
  std::uint32_t blockSize = 0;  // versions 4 to 6 only
  std::int32_t frequency = 0;   // Hz
};

// Decodes the first 12 bytes of a stream in a file of the given length.
void ParseMpcHeader(const MpcHeaderBytes& bytes, std::int64_t fileLength, MpcHeaderInfo& header);

// Reads the header of a stream that starts at streamStart; bytes past the
// end of a short file count as zero. False when the length can't be learnt.
bool ReadMpcHeader(const ByteSource& source, std::int64_t streamStart, MpcHeaderInfo& header);

}  // namespace audioinfo
