#include "core/format_handlers.h"
#include "formats/riff/wave_probe.h"

namespace audioinfo {

const FormatHandlers& WaveFormatHandlers() {
  static const FormatHandlers handlers{
      .read = nullptr,
      .write = nullptr,
      .probe = [](AudioState&, const Path& path) { return ProbeWaveFile(path); },
  };
  return handlers;
}

}  // namespace audioinfo
