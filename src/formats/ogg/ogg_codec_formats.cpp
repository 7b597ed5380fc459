// The rows of the Ogg codecs beside Vorbis.
#include <array>

#include "formats/ogg/ogg_flac_reader.h"
#include "formats/ogg/ogg_flac_writer.h"
#include "formats/ogg/ogg_opus_reader.h"
#include "formats/ogg/ogg_opus_writer.h"
#include "model/format_row.h"

namespace audioinfo {
namespace {

constexpr std::array<std::u16string_view, 1> kOpusExtensions = {u".opus"};

}  // namespace

const FormatRow& OggOpusFormatRow() {
  static const FormatRow row{
      .type = FileTypeOggOpus,
      .name = "Ogg Opus",
      .typeName = "FileTypeOggOpus",
      .extensions = kOpusExtensions,
      .read = [](AudioState& state, const ByteSource& source) { ReadOggOpusFile(state, source); },
      .write = [](AudioState& state, const Path& path) { return WriteOggOpusFile(state, path); },
      .probe = [](AudioState&, const ByteSource& source) { return ProbeOggOpusFile(source); },
      .probeRank = 32,
      .carriesText = true,
  };
  return row;
}

const FormatRow& OggFlacFormatRow() {
  static const FormatRow row{
      .type = FileTypeOggFlac,
      .name = "Ogg FLAC",
      .typeName = "FileTypeOggFlac",
      // No extension of its own: .oga and .ogg name Ogg Vorbis, whose reader
      // refuses FLAC content, which the content probes then give to this row.
      .extensions = {},
      .read = [](AudioState& state, const ByteSource& source) { ReadOggFlacFile(state, source); },
      .write = [](AudioState& state, const Path& path) { return WriteOggFlacFile(state, path); },
      .probe = [](AudioState&, const ByteSource& source) { return ProbeOggFlacFile(source); },
      .probeRank = 34,
      .carriesText = true,
  };
  return row;
}

}  // namespace audioinfo
