// What a read's lock costs: opening a file the way a read does (the read
// lock taken, a dead save looked for, the length taken anew after the lock)
// against the plain open that looks for a dead save without the lock. The
// difference is the lock's cost per read; the files are the bundled samples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file.h"

namespace {

std::vector<audioinfo::Path> SamplePaths() {
  const std::filesystem::path samples = std::filesystem::path(__FILE__).parent_path().parent_path() / "samples";
  std::vector<audioinfo::Path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    if (entry.is_regular_file()) paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

void BM_OpenForReading(benchmark::State& state) {
  const auto paths = SamplePaths();
  const bool locked = state.range(0) != 0;
  for (auto _ : state) {
    for (const auto& path : paths) {
      auto file = locked ? audioinfo::File::OpenForReading(path) : audioinfo::File::Open(path, audioinfo::File::Access::Read);
      benchmark::DoNotOptimize(file);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
  state.SetLabel(locked ? "read lock" : "no lock");
}
BENCHMARK(BM_OpenForReading)->Arg(0)->Arg(1);

}  // namespace
