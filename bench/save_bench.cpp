// The save primitives in one process, beside hand-written floors that do
// the same system calls and nothing else: a patch in place with its undo
// journal, synced and not, and a replacement by a copy. The process start
// that bench/save_peers.sh measures too is left out here. The file is made
// at first use in $AUDIOINFO_SAVE_BENCH_DIR (default /tmp/audioinfo-save-bench).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/file_patch.h"
#include "platform/save_sync.h"

namespace fs = std::filesystem;
using namespace audioinfo;

namespace {

constexpr std::size_t kFileBytes = 57'000'000;
constexpr std::int64_t kPatchOffset = 17;
constexpr std::size_t kPatchBytes = 89;  // what a retitle that fits changes

std::string Folder() {
  const char* d = std::getenv("AUDIOINFO_SAVE_BENCH_DIR");
  std::string folder = d && *d ? d : "/tmp/audioinfo-save-bench";
  fs::create_directories(folder);
  return folder;
}

const std::string& Target() {
  static const std::string path = [] {
    std::string p = Folder() + "/target.mp3";
    if (!fs::exists(p) || fs::file_size(p) != kFileBytes) {
      std::ofstream out(p, std::ios::binary | std::ios::trunc);
      std::vector<char> block(1 << 20, 'a');
      for (std::size_t done = 0; done < kFileBytes; done += block.size()) {
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), kFileBytes - done)));
      }
    }
    return p;
  }();
  return path;
}

std::vector<std::uint8_t> Bytes(int run) { return std::vector<std::uint8_t>(kPatchBytes, static_cast<std::uint8_t>('A' + run % 2)); }

bool OurPatch(int run) {
  auto file = File::Open(Target(), File::Access::ReadWrite);
  return file && ApplyFilePatches(*file, PatchPlan{{{kPatchOffset, Bytes(run)}}, -1}).ok();
}

void BM_ApplyFilePatches(benchmark::State& state) {
  ScopedSaveSync sync(state.range(0) != 0);
  int run = 0;
  for (auto _ : state) {
    if (!OurPatch(run++)) state.SkipWithError("the patch failed");
  }
}

bool SyncFolderOf(const std::string& path) {
  int fd = ::open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

// The floor: open, keep the old bytes in a journal, write, remove the
// journal; synced, the journal and its folder before the write and the file
// and the folder after it.
bool FloorPatch(int run, bool sync) {
  const std::string journal = Folder() + "/.floor.undo";
  {
    const std::vector<std::uint8_t> fresh = Bytes(run);
    std::vector<std::uint8_t> old(kPatchBytes);
    int fd = ::open(Target().c_str(), O_RDWR);
    int j = ::open(journal.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    bool ok = fd >= 0 && j >= 0 && ::pread(fd, old.data(), old.size(), kPatchOffset) == static_cast<ssize_t>(old.size()) &&
              ::write(j, old.data(), old.size()) == static_cast<ssize_t>(old.size()) &&
              (!sync || (::fdatasync(j) == 0 && SyncFolderOf(journal)));
    if (j >= 0) ::close(j);
    ok = ok && ::pwrite(fd, fresh.data(), fresh.size(), kPatchOffset) == static_cast<ssize_t>(fresh.size()) &&
         (!sync || ::fdatasync(fd) == 0) && ::unlink(journal.c_str()) == 0 && (!sync || SyncFolderOf(journal));
    if (fd >= 0) ::close(fd);
    return ok;
  }
}

void BM_PatchFloor(benchmark::State& state) {
  int run = 0;
  for (auto _ : state) {
    if (!FloorPatch(run++, state.range(0) != 0)) state.SkipWithError("the floor failed");
  }
}

// The two in turn, so that both meet the same disk: the medians of each,
// and their ratio. A synced save's time swings with what else the disk does.
void BM_OursBesideTheFloor(benchmark::State& state) {
  const bool sync = state.range(0) != 0;
  ScopedSaveSync syncs(sync);
  std::vector<double> ours, floor;
  int run = 0;
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    bool ok = OurPatch(run);
    auto between = std::chrono::steady_clock::now();
    ok = FloorPatch(run++, sync) && ok;
    auto done = std::chrono::steady_clock::now();
    if (!ok) state.SkipWithError("a patch failed");
    ours.push_back(std::chrono::duration<double, std::micro>(between - started).count());
    floor.push_back(std::chrono::duration<double, std::micro>(done - between).count());
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  if (ours.empty()) return;
  const double oursMedian = median(ours), floorMedian = median(floor);
  state.counters["ours_us"] = oursMedian;
  state.counters["floor_us"] = floorMedian;
  state.counters["ratio"] = oursMedian / floorMedian;
}

}  // namespace

BENCHMARK(BM_ApplyFilePatches)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PatchFloor)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_OursBesideTheFloor)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
