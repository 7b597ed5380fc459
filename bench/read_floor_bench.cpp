// The read loop against its floor: every file of a folder read by the
// object, as a single read (which looks for side files itself) and as a scan
// reads it (its folder's listing stands in for that look), beside the least
// any reader pays per file: open, one 64 KiB read, close.
//
//   AUDIOINFO_READ_FLOOR_ROOT=/folder read_floor_bench   (default: samples/)
//
// bench/read_cost.sh makes a library of small files and prints the ratios.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audioinfo/audio_information.h"
#include "library/scan_walker.h"
#include "platform/text.h"

namespace {

struct Listed {
  std::string path;
  std::shared_ptr<const audioinfo::FolderListing> listing;
};

// The files as the scan walks them, with their folders' listings.
const std::vector<Listed>& Files() {
  static const std::vector<Listed> files = [] {
    const char* given = std::getenv("AUDIOINFO_READ_FLOOR_ROOT");
    const std::string root =
        given ? given : (std::filesystem::path(__FILE__).parent_path().parent_path() / "samples").string();
    audioinfo::cli::TreeWalker walker(audioinfo::cli::OrderRoots({root}), {});
    audioinfo::cli::WalkEvent event;
    std::vector<Listed> walked;
    while (walker.Next(event)) {
      if (event.kind == audioinfo::cli::WalkEvent::Kind::File) walked.push_back({event.path, event.listing});
    }
    return walked;
  }();
  return files;
}

void Read(benchmark::State& state, bool listed) {
  const auto& files = Files();
  std::vector<audioinfo::AutomationString> names;
  for (const Listed& file : files) names.push_back(audioinfo::FromPath(file.path));
  audioinfo::AudioInformation2 object;
  for (auto _ : state) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::optional<audioinfo::ListedFileScope> scope;
      if (listed && files[i].listing) scope.emplace(files[i].path, *files[i].listing);
      benchmark::DoNotOptimize(object.GetAudioInformation(names[i]));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}

void BM_ReadLoopSingleReads(benchmark::State& state) { Read(state, false); }
BENCHMARK(BM_ReadLoopSingleReads)->Unit(benchmark::kMillisecond);

void BM_ReadLoopAsScanned(benchmark::State& state) { Read(state, true); }
BENCHMARK(BM_ReadLoopAsScanned)->Unit(benchmark::kMillisecond);

// The floor: what no reader of a file's headers can do without.
void BM_OpenRead64KiBCloseFloor(benchmark::State& state) {
  const auto& files = Files();
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    for (const Listed& file : files) {
      const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
      ::close(fd);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}
BENCHMARK(BM_OpenRead64KiBCloseFloor)->Unit(benchmark::kMillisecond);

}  // namespace
