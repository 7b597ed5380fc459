/*
 * Binds the FLAC reader, writer and probe into one FormatRow, so that code working with rows can
 * handle the format through function pointers.
 */
#include <array>

#include "formats/flac/flac_reader.h"
#include "formats/flac/flac_writer.h"
#include "model/format_row.h"

namespace audioinfo {
namespace {

constexpr std::array<std::u16string_view, 1> kExtensions = {u".flac"};

}  // namespace

const FormatRow& FlacFormatRow() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const FormatRow row{
      .type = FileTypeFlac,
      .name = "FLAC",
      .typeName = "FileTypeFlac",
      .extensions = kExtensions,
      .read = [](AudioState& state, const ByteSource& source) { ReadFlacFile(state, source); },
      .write = [](AudioState& state, const Path& path) { return WriteFlacFile(state, path); },
      .probe = [](AudioState&, const ByteSource& source) { return ProbeFlacFile(source); },
      .probeRank = 15,
      .carriesText = true,
  };
  return row;
}

}  // namespace audioinfo
