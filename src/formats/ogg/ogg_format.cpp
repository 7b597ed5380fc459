#include "core/format_handlers.h"

namespace audioinfo {

// Not read, written or recognised yet.
const FormatHandlers& OggVorbisFormatHandlers() {
  static const FormatHandlers handlers{};
  return handlers;
}

}  // namespace audioinfo
