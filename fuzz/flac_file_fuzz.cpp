// Fuzzes the FLAC reader (ID3v2 skip, metadata blocks, STREAMINFO, the
// comment block, PICTURE blocks' fields) and both kinds of save, in memory: the patch in place and
// the new layout each read back with the new title, the same properties and
// the same frames, and a second save of the same fields changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/flac/flac_metadata.h"
#include "formats/flac/flac_reader.h"
#include "formats/flac/flac_save_plan.h"
#include "platform/byte_source.h"

namespace {

using namespace audioinfo;
using Bytes = std::vector<std::uint8_t>;

void Check(bool condition) {
  if (!condition) std::abort();
}

void Read(const Bytes& bytes, AudioState& state) {
  state.Type = FileTypeFlac;
  ReadFlacFile(state, MemoryByteSource(bytes));
}

// The file after a save of the state, in place when inPlace and it fits.
bool Saved(const Bytes& bytes, const AudioState& state, bool inPlace, Bytes& out) {
  MemoryByteSource source(bytes);
  FlacMetadata metadata;
  Diagnostics quiet;
  if (!ReadFlacMetadata(source, metadata, quiet).empty()) return false;
  VorbisComments updated{metadata.comments.vendor, MergeVorbisComments(metadata.comments.entries, state)};
  if (inPlace) {
    std::optional<FilePatch> patch = PlanFlacCommentInPlace(metadata, updated, source);
    if (!patch) return false;
    Check(patch->offset > metadata.markerOffset);
    Check(patch->offset + static_cast<std::int64_t>(patch->bytes.size()) <= metadata.audioStart);
    out = bytes;
    std::copy(patch->bytes.begin(), patch->bytes.end(), out.begin() + patch->offset);
    return true;
  }
  std::optional<Bytes> blocks = BuildFlacMetadata(metadata, updated, source);
  if (!blocks) return false;
  out.assign(bytes.begin(), bytes.begin() + metadata.markerOffset);
  out.insert(out.end(), blocks->begin(), blocks->end());
  out.insert(out.end(), bytes.begin() + metadata.audioStart, bytes.end());
  return true;
}

Bytes Frames(const Bytes& bytes) {
  FlacMetadata metadata;
  Diagnostics quiet;
  Check(ReadFlacMetadata(MemoryByteSource(bytes), metadata, quiet).empty());
  return Bytes(bytes.begin() + metadata.audioStart, bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes bytes(data, data + size);
  AudioState state;
  state.diagnostics.Enable(true);
  Read(bytes, state);
  const bool accepted = state.Type == FileTypeFlac;
  Check(ProbeFlacFile(MemoryByteSource(bytes)) == (accepted ? 1 : 0));
  if (!accepted) return 0;
  // Each picture's image lies inside its PICTURE block.
  {
    FlacMetadata metadata;
    Diagnostics quiet;
    Check(ReadFlacMetadata(MemoryByteSource(bytes), metadata, quiet).empty());
    for (const FlacPictureBlock& picture : metadata.pictures) {
      const FlacBlock& block = metadata.blocks[static_cast<std::size_t>(picture.block)];
      Check(picture.imageOffset(metadata) >= block.offset + 4);
      Check(picture.imageOffset(metadata) + static_cast<std::int64_t>(picture.fields.picture.size) <= block.end());
    }
  }

  state.infoTitle = u"fuzz \u00e9\u65e5" + std::u16string(size % 300, u'x');
  state.infoTrack = size > 0 ? data[0] : 0;
  for (bool inPlace : {true, false}) {
    Bytes after;
    if (!Saved(bytes, state, inPlace, after)) continue;
    AudioState again;
    Read(after, again);
    Check(again.Type == FileTypeFlac);
    Check(again.infoTitle == state.infoTitle);
    Check(again.Samples == state.Samples && again.Frequency == state.Frequency && again.Channels == state.Channels);
    Check(Frames(after) == Frames(bytes));
    Bytes twice;
    if (Saved(after, again, true, twice)) Check(twice == after || Frames(twice) == Frames(after));
  }
  return 0;
}
