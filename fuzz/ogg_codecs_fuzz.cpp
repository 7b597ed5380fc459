// Fuzzes the Ogg Opus and Ogg FLAC readers (the header packets of the first
// stream, OpusHead, OpusTags, the FLAC mapping header and comment packet,
// the last granule) and the header save, in memory: a new title, saved in
// place or by a new copy, reads back with the same properties.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_codec_save.h"
#include "formats/ogg/ogg_flac_reader.h"
#include "formats/ogg/ogg_opus_reader.h"
#include "formats/ogg/opus_headers.h"
#include "platform/buffered_reader.h"
#include "platform/byte_source.h"

namespace {

using namespace audioinfo;
using Bytes = std::vector<std::uint8_t>;

void Check(bool condition) {
  if (!condition) std::abort();
}

void Read(const Bytes& bytes, AudioState& state, bool opus) {
  state.Type = opus ? FileTypeOggOpus : FileTypeOggFlac;
  if (opus) ReadOggOpusFile(state, MemoryByteSource(bytes));
  else ReadOggFlacFile(state, MemoryByteSource(bytes));
}

// The Opus save of a new title, in place when inPlace and it fits there.
bool SavedOpus(const Bytes& bytes, const std::u16string& title, bool inPlace, Bytes& out) {
  MemoryByteSource source(bytes);
  BufferedReader reader(source);
  OggStreamHeaders headers;
  Diagnostics quiet;
  if (!ReadOggStreamHeaders(reader, OpusHeaderCount, headers, quiet).empty()) return false;
  std::optional<OpusTags> tags = ParseOpusTags(headers.packets[1], quiet, -1);
  if (!tags) return false;
  AudioState state;
  state.infoTitle = title;
  tags->comments.entries = MergeVorbisComments(tags->comments.entries, state);
  OggHeaderUpdate update;
  update.packets = {*BuildOpusTags(*tags)};
  if (tags->keptTrailer.empty()) update.padded = [&](std::size_t padding) { return BuildOpusTags(*tags, padding); };
  if (inPlace) {
    std::optional<FilePatch> patch = PlanOggStreamHeadersInPlace(headers, update);
    if (!patch) return false;
    Check(patch->offset + static_cast<std::int64_t>(patch->bytes.size()) <= static_cast<std::int64_t>(bytes.size()));
    out = bytes;
    std::copy(patch->bytes.begin(), patch->bytes.end(), out.begin() + patch->offset);
    return true;
  }
  MemorySink sink;
  if (!RewriteOggStreamHeaders(source, sink, headers, update, quiet).empty()) return false;
  out = sink.bytes();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes bytes(data, data + size);
  for (bool opus : {true, false}) {
    AudioState state;
    state.diagnostics.Enable(true);
    Read(bytes, state, opus);
    const bool accepted = state.Frequency > 0;
    const int probe = opus ? ProbeOggOpusFile(MemoryByteSource(bytes)) : ProbeOggFlacFile(MemoryByteSource(bytes));
    Check(probe == (accepted ? 1 : 0) || (!opus && !accepted));
    if (!accepted || !opus) continue;
    const std::u16string title = u"fuzz \u00e9\u65e5" + std::u16string(size % 400, u'x');
    for (bool inPlace : {true, false}) {
      Bytes after;
      if (!SavedOpus(bytes, title, inPlace, after)) continue;
      AudioState again;
      Read(after, again, true);
      Check(again.infoTitle == title);
      Check(again.Channels == state.Channels && again.Frequency == state.Frequency);
    }
  }
  return 0;
}
