#include <array>

#include "formats/ogg/ogg_comment_rewriter.h"
#include "formats/ogg/ogg_stream_headers.h"
#include "formats/ogg/ogg_vorbis_reader.h"
#include "model/format_row.h"

namespace audioinfo {
namespace {

// ".oga" is the Ogg audio extension whatever the codec: the content decides (Vorbis here).
constexpr std::array<std::u16string_view, 2> kExtensions = {u".ogg", u".oga"};

}  // namespace

constexpr FormatCheck kChecks[] = {{.method = "IsOggVorbisFile"}};

const FormatRow& OggOpusFormatRow();
const FormatRow& OggFlacFormatRow();

namespace {

// Opus and FLAC in .ogg/.oga go to their own rows before vorbisfile sees them.
const FormatRow* OggCodecRow(const ByteSource& source) {
  const std::string codec = OggCodecOfFile(source);
  if (codec == "Opus") return &OggOpusFormatRow();
  if (codec == "FLAC") return &OggFlacFormatRow();
  return nullptr;
}

}  // namespace

const FormatRow& OggVorbisFormatRow() {
  static const FormatRow row{
      .type = FileTypeOggVorbis,
      .name = "Ogg Vorbis",
      .typeName = "FileTypeOggVorbis",
      .extensions = kExtensions,
      .read = [](AudioState& state, const ByteSource& source) { ReadOggVorbisFile(state, source); },
      .write = [](AudioState& state, const Path& path) { return WriteOggVorbisFile(state, path); },
      .probe = [](AudioState&, const ByteSource& source) { return ProbeOggVorbisFile(source); },
      .probeRank = 30,
      .contentRow = OggCodecRow,
      .carriesText = true,
      .checks = kChecks,
      .bitrateUnit = "kbit/s",
  };
  return row;
}

}  // namespace audioinfo
