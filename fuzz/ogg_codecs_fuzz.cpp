// Fuzzes the Ogg Opus and Ogg FLAC readers (the header packets of the first
// stream, OpusHead, OpusTags, the FLAC mapping header and comment packet,
// the last granule, the Ogg FLAC PICTURE packets) and their header saves
// (text, and Ogg FLAC picture edits), in memory: changed fields,
// saved in place or by a new copy, read back with the saved fields and the
// same properties, and a second save of them changes nothing
// (save_round_trip.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_codec_save.h"
#include "formats/ogg/ogg_flac_reader.h"
#include "formats/ogg/ogg_flac_writer.h"
#include "formats/ogg/ogg_opus_reader.h"
#include "formats/ogg/ogg_opus_writer.h"
#include "formats/ogg/opus_headers.h"
#include "model/read_snapshot.h"
#include "model/tag_state.h"
#include "platform/buffered_reader.h"
#include "platform/byte_source.h"
#include "save_round_trip.h"

namespace {

using namespace audioinfo;
using fuzz::Bytes;
using fuzz::Check;

void Read(const Bytes& bytes, AudioState& state, bool opus) {
  state.Type = opus ? FileTypeOggOpus : FileTypeOggFlac;
  if (opus) ReadOggOpusFile(state, MemoryByteSource(bytes));
  else ReadOggFlacFile(state, MemoryByteSource(bytes));
}

// How a save is made: in place (none when it doesn't fit there), by a new
// copy, or as the writers choose (in place when it fits, else a copy).
enum class Way { InPlace, ByCopy, AsTheWriter };

// The file after a save of the state; none when the save refused.
std::optional<Bytes> Saved(const Bytes& bytes, const AudioState& state, bool opus, Way way) {
  MemoryByteSource source(bytes);
  OggStreamHeaders headers;
  Diagnostics quiet;
  {
    BufferedReader reader(source);
    if (!ReadOggStreamHeaders(reader, opus ? OpusHeaderCount : OggFlacHeaderCount, headers, quiet).empty()) {
      return std::nullopt;
    }
  }
  OggCodecSavePlan plan = opus ? PlanOggOpusSave(headers, state, quiet) : PlanOggFlacSave(headers, state, quiet);
  if (!plan.outcome.ok()) return std::nullopt;
  if (plan.unchanged) return bytes;
  if (way != Way::ByCopy) {
    if (std::optional<FilePatch> patch = PlanOggStreamHeadersInPlace(headers, plan.update)) {
      Check(patch->offset >= 0 &&
            patch->offset + static_cast<std::int64_t>(patch->bytes.size()) <= static_cast<std::int64_t>(bytes.size()));
      Bytes out = bytes;
      std::copy(patch->bytes.begin(), patch->bytes.end(), out.begin() + patch->offset);
      return out;
    }
    if (way == Way::InPlace) return std::nullopt;
  }
  MemorySink sink;
  if (!RewriteOggStreamHeaders(source, sink, headers, plan.update, quiet).empty()) return std::nullopt;
  return sink.bytes();
}

// The image of a picture of a read of `bytes`.
std::optional<Bytes> ImageOf(const AudioState& state, std::size_t index, const Bytes& bytes) {
  const TagModelState& tags = TagsOf(state);
  const Picture& picture = tags.pictures[index];
  const PictureLocation& at = tags.locations[static_cast<std::size_t>(picture.fileIndex)];
  if (at.offset < 0) return at.held;
  Check(at.offset + static_cast<std::int64_t>(picture.size) <= static_cast<std::int64_t>(bytes.size()));
  return Bytes(bytes.begin() + at.offset, bytes.begin() + at.offset + static_cast<std::ptrdiff_t>(picture.size));
}

// A picture edit of an Ogg FLAC read: the read's pictures kept (the first,
// when the read holds its image, with a new description) and one more,
// written as PICTURE packets; the saved file reads back with them.
void CheckPictureEdit(const Bytes& bytes) {
  AudioState state;
  Read(bytes, state, false);
  if (state.Frequency <= 0) return;
  PictureList pictures = TagsOf(state).pictures;
  std::vector<Bytes> images;
  for (std::size_t i = 0; i < pictures.size(); ++i) images.push_back(*ImageOf(state, i, bytes));
  if (!pictures.empty() && TagsOf(state).locations[0].offset < 0) pictures[0].description += "fuzz";
  Picture added;
  added.mime = "image/png";
  added.data = {1, 2, 3};
  pictures.push_back(added);
  images.push_back(added.data);
  Check(SetStatePictures(state, pictures));
  SaveEdits edits;
  edits.sameFile = true;
  edits.pictures = true;
  ScopedSaveEdits scope(state, edits);
  const std::optional<Bytes> saved = Saved(bytes, state, false, Way::AsTheWriter);
  if (!saved) return;
  AudioState again;
  Read(*saved, again, false);
  Check(again.Frequency == state.Frequency && TagsOf(again).pictures.size() == pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    Check(ImageOf(again, i, *saved) == images[i]);
    Check(TagsOf(again).pictures[i].description == pictures[i].description);
  }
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
    if (!accepted) continue;
    state.infoTitle = u"fuzz \u00e9\u65e5" + std::u16string(size % 400, u'x');
    state.infoAlbum = fuzz::FieldText(bytes);
    state.infoTrack = static_cast<std::int16_t>(size % 100);
    auto read = [&](const Bytes& saved) {
      AudioState again;
      Read(saved, again, opus);
      return fuzz::StateAsRead(again);
    };
    for (Way way : {Way::InPlace, Way::ByCopy}) {
      // The first save the given way, the second as the writers make it.
      fuzz::CheckSaveRoundTrip(
          bytes, state,
          [&](const Bytes& file, const AudioState& s) { return Saved(file, s, opus, &file == &bytes ? way : Way::AsTheWriter); },
          read, [](const AudioState& s) { return fuzz::StateAsRead(s); });
    }
  }
  CheckPictureEdit(bytes);
  return 0;
}
