#include "formats/riff/wave_probe.h"

#include <cstring>

#include "platform/file.h"

namespace audioinfo {

int ProbeWaveFile(const Path& path) {
  auto file = File::Open(path, File::Access::Read);
  if (!file) return -2;
  std::int64_t offset = 0;
  unsigned char header[12];
  bool found = false;
  while (!found && file->ReadAt(offset, header, 12) == 12) {
    found = std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0;
    std::uint32_t size = header[4] | (header[5] << 8) | (header[6] << 16) | (std::uint32_t{header[7]} << 24);
    offset += 8 + std::int64_t{size} + (size & 1);
  }
  if (!file->Close()) return -2;
  return found ? 1 : 0;
}

}  // namespace audioinfo
