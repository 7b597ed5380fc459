#include "formats/mpc/mpc_header.h"

#include <cstring>

#include "platform/bytes.h"

namespace audioinfo {
namespace {

std::uint32_t Bits(std::uint32_t word, unsigned high, unsigned low) {
  return (word >> low) & ((1u << (high - low + 1)) - 1);
}

// Bits 17 to 16 of word 2 in version 7 headers.
constexpr std::int32_t kSv7Frequencies[4] = {44100, 48000, 37800, 32000};
// Versions 4 to 6 have no frequency field: they are all 44.1 kHz.
constexpr std::int32_t kSv456Frequency = 44100;
// The profile index that has no name, "n.a. ".
constexpr std::uint32_t kNoProfile = 6;

}  // namespace

void ParseMpcHeader(const MpcHeaderBytes& bytes, std::int64_t fileLength, MpcHeaderInfo& header) {
  header = MpcHeaderInfo{};
  header.fileLength = fileLength;
  ByteCursor c(bytes);
  if (c.Expect("MPCK")) {
    header.sv8 = true;
    header.streamVersion = 8;
    return;
  }
  const std::uint32_t word0 = c.Le32(), word1 = c.Le32(), word2 = c.Le32();
  if (std::memcmp(bytes.data(), "MP+", 3) == 0) header.streamVersion = bytes[3];

  if (header.streamVersion >= 7) {
    header.mpPlusLayout = true;
    header.frameCount = word1;
    header.intensityStereo = Bits(word2, 31, 31) != 0;
    header.profileIndex = Bits(word2, 23, 23) ? Bits(word2, 22, 20) : kNoProfile;
    header.frequency = kSv7Frequencies[Bits(word2, 17, 16)];
  } else {
    header.headerBitrate = Bits(word0, 31, 23);
    header.intensityStereo = Bits(word0, 22, 22) != 0;
    header.streamVersion = Bits(word0, 20, 11);
    header.blockSize = Bits(word0, 5, 0);
    header.frameCount = header.streamVersion < 5 ? Bits(word1, 31, 16) : word1;
    header.profileIndex = kNoProfile;
    header.frequency = kSv456Frequency;
  }
  // Versions 4 and 5 count one frame more than they hold; a count of 0 stays 0.
  if (header.streamVersion < 6 && header.frameCount > 0) --header.frameCount;
}

bool ReadMpcHeader(const ByteSource& source, std::int64_t streamStart, MpcHeaderInfo& header) {
  header = MpcHeaderInfo{};
  std::int64_t length = source.Size();
  if (length < 0) return false;
  MpcHeaderBytes bytes{};
  // A short or failed read leaves the missing bytes zero.
  source.ReadAt(streamStart, bytes.data(), bytes.size());
  ParseMpcHeader(bytes, length, header);
  return true;
}

}  // namespace audioinfo
