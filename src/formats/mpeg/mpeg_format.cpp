#include "core/format_handlers.h"
#include "formats/mpeg/id3_writer.h"
#include "formats/mpeg/mpeg_analyzer.h"

namespace audioinfo {
namespace {

int Probe(AudioState&, const Path& path) { return ProbeMpegFile(path); }

}  // namespace

const FormatHandlers& MpegFormatHandlers() {
  static const FormatHandlers handlers{&ReadMpegFile, &WriteMpegFile, &Probe};
  return handlers;
}

}  // namespace audioinfo
