#include <array>

#include "formats/mpeg/id3_writer.h"
#include "formats/mpeg/mpeg_analyzer.h"
#include "model/format_row.h"

namespace audioinfo {
namespace {

constexpr std::array<std::u16string_view, 5> kExtensions = {u".mp3", u".mp2", u".mp1", u".mpeg", u".mpg"};

}  // namespace

// The probe answers 3 for Layer III, 2 for Layer II.
constexpr FormatCheck kChecks[] = {{.method = "IsMP3File", .probeAnswer = 3},
                                   {.method = "IsMP2File", .probeAnswer = 2}};

const FormatRow& MpegFormatRow() {
  static const FormatRow row{
      .type = FileTypeMpeg,
      .name = "MPEG",
      .typeName = "FileTypeMpeg",
      .extensions = kExtensions,
      .read = ReadMpegFile,
      .write = WriteMpegFile,
      .probe = [](AudioState&, const ByteSource& source) { return ProbeMpegFile(source); },
      .probeRank = 20,
      .carriesText = true,
      .checks = kChecks,
  };
  return row;
}

}  // namespace audioinfo
