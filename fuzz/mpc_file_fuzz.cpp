// Fuzzes the Musepack reader (header, SV8 packets, APEv2 and ID3v1 tags,
// properties) and the save, all in memory: read, probe, plan a save and
// apply it to a copy, which must keep the stream's bytes, read back with
// the saved fields and save again to no change (save_round_trip.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/mpc/mpc_file.h"
#include "formats/mpc/mpc_stream.h"
#include "formats/mpc/mpc_tag.h"
#include "model/genre_table.h"
#include "patch_in_memory.h"
#include "platform/byte_source.h"
#include "save_round_trip.h"

namespace {

using namespace audioinfo;

using fuzz::Check;

// What a save of the state leaves: the plan applied to a copy; none when
// the save refused.
std::optional<fuzz::Bytes> Saved(const fuzz::Bytes& bytes, const AudioState& state) {
  MemoryByteSource source(bytes);
  MpcStreamInfo info;
  Diagnostics diagnostics;
  if (OpenMpcStream(source, info, diagnostics) != 0) return std::nullopt;
  std::optional<Id3v1Block> oldTag;
  if (info.hasTag) {
    Id3v1Block block{};
    std::copy(bytes.end() - static_cast<std::ptrdiff_t>(kId3v1Size), bytes.end(), block.begin());
    oldTag = block;
  }
  std::string whyNot;
  std::optional<PatchPlan> plan =
      PlanMpcTagSave(info, oldTag, state, MpcEditsAgainstFile(info, state), diagnostics, whyNot);
  if (!plan) return std::nullopt;
  for (const FilePatch& patch : plan->patches) Check(patch.offset >= info.streamEnd);
  return fuzz::Patched(bytes, *plan);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  MemoryByteSource source(bytes);
  AudioState state;
  state.diagnostics.Enable(true);
  state.Type = FileTypeMpc;
  ReadMpcFile(state, source);
  const bool accepted = state.Type == FileTypeMpc;
  Check(ProbeMpcFile(source) == (accepted ? 1 : 0));
  if (!accepted) return 0;

  MpcStreamInfo before;
  Diagnostics diagnostics;
  Check(OpenMpcStream(source, before, diagnostics) == 0);
  // Tag text from the input's first bytes, as a host might set it.
  state.infoTitle = fuzz::FieldText(bytes);
  state.infoTrack = size > 0 ? data[0] : 0;
  // A genre is its number and its name together (a number alone names no genre in APEv2).
  state.infoGenre = static_cast<std::int16_t>(size % kGenreCount);
  const std::string_view genre = GenreName(state.infoGenre);
  state.infoGenreS = std::u16string(genre.begin(), genre.end());
  const std::optional<fuzz::Bytes> after = Saved(bytes, state);
  if (!after) return 0;
  // The stream's bytes stay.
  Check(std::equal(bytes.begin(), bytes.begin() + before.streamEnd, after->begin()));
  auto held = [](const AudioState& s) {
    return std::tuple_cat(fuzz::StateAsRead(s), std::make_tuple(s.Size, s.Duration, s.Bitrate));
  };
  auto read = [&](const fuzz::Bytes& saved) {
    AudioState again;
    again.Type = FileTypeMpc;
    ReadMpcFile(again, MemoryByteSource(saved));
    return held(again);
  };
  fuzz::CheckSaveRoundTrip(bytes, state, Saved, read, held);
  return 0;
}
