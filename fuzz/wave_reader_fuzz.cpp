// Fuzzes the WAV reader and the save path in memory: read the input, plan the
// save of a changed state, apply the plan to a copy, and read that again. The
// plan never touches the audio bytes; a file that read as WAV still does and
// holds the new title, a cue and every other field as it was read; and a
// second save of the same state changes nothing (save_round_trip.h).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>
#include <tuple>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/riff/wave_layout.h"
#include "formats/riff/wave_probe.h"
#include "formats/riff/wave_reader.h"
#include "formats/riff/wave_save_plan.h"
#include "platform/byte_source.h"
#include "formats/riff/riff_io.h"
#include "model/tag_state.h"
#include "platform/text.h"
#include "save_round_trip.h"

namespace {

using audioinfo::AudioState;
using Bytes = std::vector<std::uint8_t>;

Bytes Apply(Bytes bytes, const audioinfo::PatchPlan& plan) {
  for (const audioinfo::FilePatch& patch : plan.patches) {
    const auto end = static_cast<std::size_t>(patch.offset) + patch.bytes.size();
    if (bytes.size() < end) bytes.resize(end, 0);
    std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + patch.offset);
  }
  if (plan.newLength >= 0) bytes.resize(static_cast<std::size_t>(plan.newLength), 0);
  return bytes;
}

void Read(AudioState& state, const Bytes& bytes) {
  audioinfo::MemoryByteSource source(bytes);
  state.Type = audioinfo::FileTypeWav;
  audioinfo::ReadWaveFile(state, source);
}

// The audio bytes as the layout places them; empty when there is no data chunk.
std::pair<std::int64_t, std::int64_t> AudioRange(const Bytes& bytes) {
  audioinfo::MemoryByteSource source(bytes);
  audioinfo::RiffReader riff(source);
  audioinfo::Diagnostics quiet;
  auto layout = audioinfo::ReadWaveLayout(riff, quiet);
  if (!layout || !layout->data) return {0, 0};
  const audioinfo::RiffChunk& data = layout->chunks[*layout->data];
  return {data.dataOffset, data.DataEnd()};
}

// The unified names and their values, whatever the order of the items.
std::map<std::string, std::vector<std::string>> TagsByName(const AudioState& state) {
  std::map<std::string, std::vector<std::string>> out;
  for (const audioinfo::TagEntry& entry : audioinfo::CurrentUnifiedTags(state)) out[entry.key] = entry.values;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(data, data + size);
  audioinfo::MemoryByteSource source(input);
  audioinfo::ProbeWaveFile(source);

  AudioState state;
  state.diagnostics.Enable(true);
  Read(state, input);
  const bool wasWave = state.Type == audioinfo::FileTypeWav;
  if (state.cues.cueCount() == 0) {
    audioinfo::CuePoint cue;
    cue.position = 1;
    cue.label = u"l";
    state.cues.InsertCueSorted(std::move(cue));
  }
  state.infoTitle = u"fuzz";
  // A tag change: an INFO key the fields don't know, or (an odd sum of the
  // bytes) a name INFO can't hold, which moves the tag into a new id3 chunk.
  const bool moveTag = (std::accumulate(input.begin(), input.end(), 0u) & 1u) != 0;
  if (audioinfo::TagsOf(state).family == audioinfo::TagFamily::RiffInfo) {
    const std::string value = audioinfo::Utf16ToUtf8(audioinfo::fuzz::FieldText(Bytes(input.begin(), input.begin() + std::min<std::size_t>(size, 8))));
    if (moveTag) {
      audioinfo::TagList tags = audioinfo::CurrentUnifiedTags(state);
      tags.push_back({"BARCODE", {value.empty() ? std::string("1") : value}});
      audioinfo::SetUnifiedTags(state, tags);
    } else {
      audioinfo::TagList native = audioinfo::CurrentNativeTags(state);
      native.push_back({"IENG", {value.empty() ? std::string("e") : value}});
      audioinfo::SetNativeTags(state, native);
    }
  }
  audioinfo::FoldInfoIntoTags(state);  // as dispatch does before a save
  audioinfo::WaveSavePlan plan = audioinfo::PlanWaveSave(source, state, state.diagnostics);
  if (!plan.outcome.ok()) return 0;

  const auto [audioBegin, audioEnd] = AudioRange(input);
  for (const audioinfo::FilePatch& patch : plan.patches.patches) {
    const std::int64_t end = patch.offset + static_cast<std::int64_t>(patch.bytes.size());
    if (patch.offset < audioEnd && end > audioBegin) std::abort();
  }
  if (!wasWave) return 0;
  auto save = [](const Bytes& file, AudioState& s) -> std::optional<Bytes> {
    audioinfo::MemoryByteSource from(file);
    audioinfo::Diagnostics quiet;
    audioinfo::WaveSavePlan saved = audioinfo::PlanWaveSave(from, s, quiet);
    if (!saved.outcome.ok()) return std::nullopt;
    return Apply(file, saved.patches);
  };
  // It reads as WAV, with a cue, the new title and every other field as the
  // save was given it, and the tag's kind and the values of its names.
  auto read = [](const Bytes& file) {
    AudioState again;
    Read(again, file);
    return std::make_tuple(audioinfo::fuzz::StateAsRead(again), again.cues.cueCount() > 0,
                           audioinfo::TagsOf(again).family, TagsByName(again));
  };
  audioinfo::fuzz::CheckSaveRoundTrip(input, state, save, read, [](const AudioState& s) {
    return std::make_tuple(audioinfo::fuzz::StateAsRead(s), true, audioinfo::TagsOf(s).family, TagsByName(s));
  });
  return 0;
}
