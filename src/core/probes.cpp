#include "core/probes.h"

#include "core/dispatch.h"

namespace audioinfo {
namespace {

constexpr std::int16_t kSearchOrder[] = {FileTypeWav, FileTypeMpeg, FileTypeOggVorbis,
                                         FileTypeMpc, FileTypeAvi,  FileTypeWma};

}  // namespace

int RunProbe(AudioState& state, std::int16_t type, const Path& path) {
  auto probe = HandlersFor(type).probe;
  return probe ? probe(state, path) : 0;
}

int SearchAudioFormats(AudioState& state, const Path& path) {
  const std::int16_t first = state.Type;
  if (first != FileTypeNone) {
    int result = RunProbe(state, first, path);
    if (result > 0) return result;
  }
  // A probe that answers anything but 0, yes or a firm no, ends the search.
  for (std::int16_t type : kSearchOrder) {
    if (type == first) continue;
    int result = RunProbe(state, type, path);
    if (result != 0) return result;
  }
  return 0;
}

}  // namespace audioinfo
