// What the diagnostics channel costs: reading every bundled sample through the
// object with diagnostics off (the default) and on. Off, noting a finding is
// a test of a flag and no message is made.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "platform/text.h"

namespace {

std::vector<audioinfo::AutomationString> SampleNames() {
  const std::filesystem::path samples = std::filesystem::path(__FILE__).parent_path().parent_path() / "samples";
  std::vector<audioinfo::AutomationString> names;
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    if (entry.is_regular_file()) names.push_back(audioinfo::FromPath(entry.path().string()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void BM_ReadSamples(benchmark::State& state) {
  const auto names = SampleNames();
  audioinfo::AudioInformation2 object;
  object.put_DiagnosticsEnabled(state.range(0) != 0);
  for (auto _ : state) {
    for (const auto& name : names) benchmark::DoNotOptimize(object.GetAudioInformation(name));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
  state.SetLabel(state.range(0) != 0 ? "diagnostics on" : "diagnostics off");
}
BENCHMARK(BM_ReadSamples)->Arg(0)->Arg(1);

}  // namespace
