// Fuzzes the FLAC reader (ID3v2 skip, metadata blocks, STREAMINFO, the
// comment block, PICTURE blocks' fields) and both kinds of save, in memory:
// the patch in place and the new layout each keep the frames, read back with
// the saved fields and properties, and a second save of the same fields
// changes nothing (save_round_trip.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/flac/flac_metadata.h"
#include "formats/flac/flac_reader.h"
#include "formats/flac/flac_save_plan.h"
#include "formats/tags/vorbis_comment_set.h"
#include "platform/byte_source.h"
#include "save_round_trip.h"

namespace {

using namespace audioinfo;
using fuzz::Bytes;
using fuzz::Check;

void Read(const Bytes& bytes, AudioState& state) {
  state.Type = FileTypeFlac;
  ReadFlacFile(state, MemoryByteSource(bytes));
}

// How a save is made: in place (none when it doesn't fit there), with the
// metadata laid out anew, or as the writer chooses (nothing when the
// comments are the file's, else in place when it fits, else anew).
enum class Way { InPlace, Anew, AsTheWriter };

// The file after a save of the state; none when the save refused.
std::optional<Bytes> Saved(const Bytes& bytes, const AudioState& state, Way way) {
  MemoryByteSource source(bytes);
  FlacMetadata metadata;
  Diagnostics quiet;
  if (!ReadFlacMetadata(source, metadata, quiet).empty()) return std::nullopt;
  VorbisComments updated{metadata.commentBlock >= 0 ? metadata.comments.vendor : std::string("AudioInformation2"),
                         MergeVorbisComments(metadata.comments.entries, state)};
  if (way == Way::AsTheWriter && SameVorbisCommentSet(updated.entries, metadata.comments.entries)) return bytes;
  if (way != Way::Anew) {
    if (std::optional<FilePatch> patch = PlanFlacCommentInPlace(metadata, updated, source)) {
      Check(patch->offset > metadata.markerOffset);
      Check(patch->offset + static_cast<std::int64_t>(patch->bytes.size()) <= metadata.audioStart);
      Bytes out = bytes;
      std::copy(patch->bytes.begin(), patch->bytes.end(), out.begin() + patch->offset);
      return out;
    }
    if (way == Way::InPlace) return std::nullopt;
  }
  std::optional<Bytes> blocks = BuildFlacMetadata(metadata, updated, source);
  if (!blocks) return std::nullopt;
  Bytes out(bytes.begin(), bytes.begin() + metadata.markerOffset);
  out.insert(out.end(), blocks->begin(), blocks->end());
  out.insert(out.end(), bytes.begin() + metadata.audioStart, bytes.end());
  return out;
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
  state.infoArtist = fuzz::FieldText(bytes);
  state.infoTrack = size > 0 ? data[0] : 0;
  auto read = [](const Bytes& saved) {
    AudioState again;
    Read(saved, again);
    return fuzz::StateAsRead(again);
  };
  for (Way way : {Way::InPlace, Way::Anew}) {
    const std::optional<Bytes> after = Saved(bytes, state, way);
    if (!after) continue;
    Check(Frames(*after) == Frames(bytes));
    // The first save the given way, the second as the writer makes it.
    fuzz::CheckSaveRoundTrip(
        bytes, state,
        [&](const Bytes& file, const AudioState& s) { return Saved(file, s, &file == &bytes ? way : Way::AsTheWriter); },
        read, [](const AudioState& s) { return fuzz::StateAsRead(s); });
  }
  return 0;
}
