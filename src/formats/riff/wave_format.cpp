/*
 * Ties the WAV reader, writer, probe and method check into one row of data that callers use in
 * place of naming the functions; the row is built on the first call, and later calls return a
 * reference to the same object.
 */
#include <array>

#include "formats/riff/wave_probe.h"
#include "formats/riff/wave_reader.h"
#include "formats/riff/wave_writer.h"
#include "model/format_row.h"

namespace audioinfo {
namespace {

constexpr std::array<std::u16string_view, 2> kExtensions = {u".wav", u".wave"};

}  // namespace

constexpr FormatCheck kChecks[] = {{.method = "IsWAVFile", .probeAnswer = 1}};

const FormatRow& WaveFormatRow() {
  static const FormatRow row{
      .type = FileTypeWav,
      .name = "WAV",
      .typeName = "FileTypeWav",
      .extensions = kExtensions,
      .read = ReadWaveFile,
      .write = WriteWaveFile,
      .probe = [](AudioState&, const ByteSource& source) { return ProbeWaveFile(source); },
      .probeRank = 10,
      .carriesText = true,
      .checks = kChecks,
      .holdsCues = true,
  };
  return row;
}

}  // namespace audioinfo
