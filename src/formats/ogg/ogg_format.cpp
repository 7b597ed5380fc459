#include "core/format_handlers.h"
#include "formats/ogg/ogg_comment_rewriter.h"
#include "formats/ogg/ogg_vorbis_reader.h"

namespace audioinfo {

const FormatHandlers& OggVorbisFormatHandlers() {
  static const FormatHandlers handlers{
      .read = &ReadOggVorbisFile,
      .write = &WriteOggVorbisFile,
      .probe = [](AudioState&, const Path& path) { return ProbeOggVorbisFile(path); },
  };
  return handlers;
}

}  // namespace audioinfo
