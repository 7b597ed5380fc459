#include "core/format_handlers.h"

namespace audioinfo {

// Not read, written or recognised yet.
const FormatHandlers& MpegFormatHandlers() {
  static const FormatHandlers handlers{};
  return handlers;
}

}  // namespace audioinfo
