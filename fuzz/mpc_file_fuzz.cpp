// Fuzzes the Musepack reader (header, SV8 packets, APEv2 and ID3v1 tags,
// properties) and the save, all in memory: read, probe, plan a save, apply
// it to a copy, read again, and check what must hold between.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/mpc/mpc_file.h"
#include "formats/mpc/mpc_stream.h"
#include "formats/mpc/mpc_tag.h"
#include "model/genre_table.h"
#include "platform/byte_source.h"

namespace {

using namespace audioinfo;

void Check(bool condition) {
  if (!condition) std::abort();
}

// What a save of the state would leave: the plan applied to a copy.
bool Saved(const std::vector<std::uint8_t>& bytes, const AudioState& state, std::vector<std::uint8_t>& out) {
  MemoryByteSource source(bytes);
  MpcStreamInfo info;
  Diagnostics diagnostics;
  if (OpenMpcStream(source, info, diagnostics) != 0) return false;
  std::optional<Id3v1Block> oldTag;
  if (info.hasTag) {
    Id3v1Block block{};
    std::copy(bytes.end() - static_cast<std::ptrdiff_t>(kId3v1Size), bytes.end(), block.begin());
    oldTag = block;
  }
  std::string whyNot;
  std::optional<PatchPlan> plan =
      PlanMpcTagSave(info, oldTag, state, MpcEditsAgainstFile(info, state), diagnostics, whyNot);
  if (!plan) return false;
  out = bytes;
  for (const FilePatch& patch : plan->patches) {
    Check(patch.offset >= info.streamEnd);
    const auto end = static_cast<std::size_t>(patch.offset) + patch.bytes.size();
    if (out.size() < end) out.resize(end);
    std::copy(patch.bytes.begin(), patch.bytes.end(), out.begin() + patch.offset);
  }
  out.resize(static_cast<std::size_t>(plan->newLength));
  return true;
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
  std::u16string text;
  for (std::size_t i = 0; i < size && i < 40; ++i) text.push_back(static_cast<char16_t>(data[i]));
  state.infoTitle = text;
  state.infoTrack = size > 0 ? data[0] : 0;
  state.infoGenre = static_cast<std::int16_t>(size % kGenreCount);
  std::vector<std::uint8_t> after;
  if (!Saved(bytes, state, after)) return 0;

  // The stream's bytes stay; the file reads as the same stream.
  Check(std::equal(bytes.begin(), bytes.begin() + before.streamEnd, after.begin()));
  AudioState again;
  again.Type = FileTypeMpc;
  ReadMpcFile(again, MemoryByteSource(after));
  Check(again.Type == FileTypeMpc);
  Check(again.Samples == state.Samples && again.Frequency == state.Frequency && again.Channels == state.Channels);
  Check(again.Size == state.Size && again.Duration == state.Duration && again.Bitrate == state.Bitrate);
  // Saving the same fields again changes nothing.
  std::vector<std::uint8_t> twice;
  Check(Saved(after, state, twice));
  Check(twice == after);
  return 0;
}
