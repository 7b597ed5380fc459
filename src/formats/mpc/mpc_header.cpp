#include "formats/mpc/mpc_header.h"

#include <cstring>

namespace audioinfo {
namespace {

std::uint32_t Word(const MpcHeaderBytes& bytes, std::size_t n) {
  const std::uint8_t* p = bytes.data() + 4 * n;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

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
  const std::uint32_t word0 = Word(bytes, 0), word1 = Word(bytes, 1), word2 = Word(bytes, 2);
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

bool ReadMpcHeader(const File& file, MpcHeaderInfo& header) {
  header = MpcHeaderInfo{};
  std::int64_t length = file.Size();
  if (length < 0) return false;
  MpcHeaderBytes bytes{};
  // A short or failed read leaves the missing bytes zero.
  file.ReadAt(0, bytes.data(), bytes.size());
  ParseMpcHeader(bytes, length, header);
  return true;
}

int ReadMpcHeader(const Path& path, MpcHeaderInfo& header) {
  header = MpcHeaderInfo{};
  auto file = File::Open(path, File::Access::Read);
  if (!file || !ReadMpcHeader(*file, header)) return 1;
  return 0;
}

}  // namespace audioinfo
