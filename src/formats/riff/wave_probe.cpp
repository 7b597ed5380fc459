#include "formats/riff/wave_probe.h"

#include "formats/riff/riff_ids.h"
#include "platform/file.h"
#include "platform/riff_io.h"

namespace audioinfo {

int ProbeWaveFile(const Path& path) {
  auto file = File::Open(path, File::Access::Read);
  if (!file) return -2;
  bool found = false;
  {
    RiffReader riff(*file);
    RiffChunk wave;
    found = riff.FindRiff(kIdWave, wave);
  }
  if (!file->Close()) return -2;
  return found ? 1 : 0;
}

}  // namespace audioinfo
