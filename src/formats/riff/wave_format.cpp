#include "core/format_handlers.h"
#include "formats/riff/wave_probe.h"
#include "formats/riff/wave_reader.h"
#include "formats/riff/wave_writer.h"

namespace audioinfo {

const FormatHandlers& WaveFormatHandlers() {
  static const FormatHandlers handlers{
      .read = ReadWaveFile,
      .write = [](AudioState& state, const Path& path) { WriteWaveFile(state, path); },
      .probe = [](AudioState&, const Path& path) { return ProbeWaveFile(path); },
  };
  return handlers;
}

}  // namespace audioinfo
