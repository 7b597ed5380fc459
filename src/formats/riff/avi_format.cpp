/*
 * Ties the AVI extension, reader and content probe together in one constant row.
 */
#include <array>

#include "formats/riff/avi_reader.h"
#include "model/format_row.h"

namespace audioinfo {
namespace {

constexpr std::array<std::u16string_view, 1> kExtensions = {u".avi"};

}  // namespace

constexpr FormatCheck kChecks[] = {{.method = "IsAVIFile"}};

// AVI files are read only.
const FormatRow& AviFormatRow() {
  // Built on the first call; later calls return the same object. The probe lambda drops the state
  // argument, which ProbeAviFile does not take.
  static const FormatRow row{
      .type = FileTypeAvi,
      .name = "AVI",
      .typeName = "FileTypeAvi",
      .extensions = kExtensions,
      .read = ReadAviAudio,
      .write = nullptr,
      .probe = [](AudioState&, const ByteSource& source) { return ProbeAviFile(source); },
      .probeRank = 50,
      .carriesText = false,
      .checks = kChecks,
  };
  return row;
}

}  // namespace audioinfo
