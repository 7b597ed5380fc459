/*
 * Reduces one search for a WAVE chunk to a three-way result code.
 */
#include "formats/riff/wave_probe.h"

#include "formats/riff/riff_ids.h"
#include "formats/riff/riff_io.h"

namespace audioinfo {

int ProbeWaveFile(const ByteSource& source) {
  if (source.Size() < 0) return -2;
  RiffReader riff(source);
  RiffChunk wave;
  const bool found = riff.FindRiff(kIdWave, wave, {kFourCCRiff, kFourCCRf64, kFourCCBw64});
  // Tested before found, so a search cut short by a read error gives -2 rather than 0.
  if (source.ioError() != 0) return -2;
  return found ? 1 : 0;
}

}  // namespace audioinfo
