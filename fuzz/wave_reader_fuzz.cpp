// Fuzzes the WAV reader and the save path in memory: read the input, plan the
// save of a changed state, apply the plan to a copy, and read that again. The
// plan never touches the audio bytes; a file that read as WAV still does and
// holds the new title, a cue and every other field as it was read; and a
// second save of what was read back changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// The texts of the fields, an absent text as an empty one.
std::vector<std::u16string> Texts(const AudioState& s) {
  std::vector<std::u16string> texts;
  for (const audioinfo::AutomationString* text :
       {&s.infoArtist, &s.infoComments, &s.infoCopyright, &s.infoAlbum, &s.infoGenreS, &s.infoEncodedBy,
        &s.infoComposer, &s.infoURL, &s.infoOriginalArtist, &s.infoTitle}) {
    texts.push_back(text->value_or(u""));
  }
  return texts;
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
  audioinfo::WaveSavePlan plan = audioinfo::PlanWaveSave(source, state, state.diagnostics);
  if (!plan.outcome.ok()) return 0;

  const auto [audioBegin, audioEnd] = AudioRange(input);
  for (const audioinfo::FilePatch& patch : plan.patches.patches) {
    const std::int64_t end = patch.offset + static_cast<std::int64_t>(patch.bytes.size());
    if (patch.offset < audioEnd && end > audioBegin) std::abort();
  }
  const Bytes saved = Apply(input, plan.patches);

  AudioState again;
  Read(again, saved);
  if (!wasWave) return 0;
  if (again.Type != audioinfo::FileTypeWav || again.cues.cueCount() == 0 || again.infoTitle != u"fuzz") std::abort();
  // Every other field reads back as the save was given it.
  if (Texts(again) != Texts(state) || again.infoYear != state.infoYear || again.infoTrack != state.infoTrack) std::abort();

  audioinfo::MemoryByteSource savedSource(saved);
  audioinfo::WaveSavePlan second = audioinfo::PlanWaveSave(savedSource, again, again.diagnostics);
  if (!second.outcome.ok() || !second.patches.patches.empty() ||
      second.patches.newLength != static_cast<std::int64_t>(saved.size())) {
    std::abort();
  }
  return 0;
}
