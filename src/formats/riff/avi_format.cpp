#include "core/format_handlers.h"

namespace audioinfo {

// Not read or recognised yet.
const FormatHandlers& AviFormatHandlers() {
  static const FormatHandlers handlers{};
  return handlers;
}

}  // namespace audioinfo
