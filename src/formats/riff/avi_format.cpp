#include "core/format_handlers.h"
#include "formats/riff/avi_reader.h"

namespace audioinfo {

// AVI files are read only.
const FormatHandlers& AviFormatHandlers() {
  static const FormatHandlers handlers{
      .read = ReadAviAudio,
      .write = nullptr,
      .probe = [](AudioState&, const Path& path) { return ProbeAviFile(path); },
  };
  return handlers;
}

}  // namespace audioinfo
