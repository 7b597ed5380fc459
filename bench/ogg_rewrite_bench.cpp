// Reading and rewriting the comments of a 60-minute Ogg Vorbis file, next to
// the floor any durable rewrite pays: copying the file to a temporary file
// beside it, syncing it and renaming it over the target.
//
// The file is $AUDIOINFO_OGG_BENCH_FILE when set (bench/ogg_peers.sh makes
// it with oggenc); otherwise it is encoded here once with libvorbisenc into
// $AUDIOINFO_OGG_BENCH_DIR (default ./ogg-bench-work) and kept for later runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_comment_rewriter.h"
#include "formats/ogg/ogg_vorbis_reader.h"
#include "vorbis_noise.h"

namespace {

using audioinfo::AudioState;

std::string WorkDir() {
  const char* dir = std::getenv("AUDIOINFO_OGG_BENCH_DIR");
  std::string path = dir ? dir : "ogg-bench-work";
  std::filesystem::create_directories(path);
  return path;
}

// 60 minutes of quiet stereo noise at 44.1 kHz, lowest quality.
void EncodeSixtyMinutes(const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot create " + path);
  audioinfo::bench::EncodeVorbisNoise(2, 44100, 44100L * 60 * 60, -0.1f, [&](const unsigned char* data, std::size_t n) {
    std::fwrite(data, 1, n, out);
  });
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + path);
}

const std::string& Original() {
  static const std::string path = [] {
    if (const char* given = std::getenv("AUDIOINFO_OGG_BENCH_FILE")) return std::string(given);
    std::string made = WorkDir() + "/sixty-minutes.ogg";
    if (!std::filesystem::exists(made)) {
      std::fprintf(stderr, "encoding %s (about a minute)...\n", made.c_str());
      EncodeSixtyMinutes(made + ".part");
      std::filesystem::rename(made + ".part", made);
    }
    return made;
  }();
  return path;
}

// Copies a file and syncs the copy; the way a test target is put back.
void CopyDurably(const std::string& from, const std::string& to, bool replace) {
  std::string temp = replace ? to + ".floor-tmp" : to;
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0) throw std::runtime_error("cannot copy " + from);
  struct stat st {};
  ::fstat(in, &st);
  off_t left = st.st_size;
  while (left > 0) {
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(left), 0);
    if (n <= 0) throw std::runtime_error("copy_file_range failed");
    left -= n;
  }
  ::fsync(out);
  ::close(out);
  ::close(in);
  if (replace) ::rename(temp.c_str(), to.c_str());
}

std::string Target(const char* name) {
  std::string target = WorkDir() + "/" + name;
  CopyDurably(Original(), target, false);
  return target;
}

void BM_ReadOggVorbisFile(benchmark::State& bench) {
  std::string path = Original();
  for (auto _ : bench) {
    AudioState state;
    state.Type = audioinfo::FileTypeOggVorbis;
    audioinfo::ReadOggVorbisFile(state, path);
    if (state.Type != audioinfo::FileTypeOggVorbis) bench.SkipWithError("not read");
    benchmark::DoNotOptimize(state.Samples);
  }
  bench.counters["MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
}

// The floor: copy beside the target, fsync, rename over it.
void BM_DurableCopyFloor(benchmark::State& bench) {
  std::string target = Target("floor.ogg");
  for (auto _ : bench) CopyDurably(Original(), target, true);
}

// Same-sized comments each time: the header keeps its page count.
void BM_RewriteSameSize(benchmark::State& bench) {
  std::string target = Target("same-size.ogg");
  AudioState state;
  state.Type = audioinfo::FileTypeOggVorbis;
  audioinfo::ReadOggVorbisFile(state, target);
  bool flip = false;
  for (auto _ : bench) {
    state.infoTitle = flip ? u"Sixty minutes of noise" : u"Sixty minutes of hiss!";
    flip = !flip;
    audioinfo::WriteOggVorbisFile(state, target);
  }
}

// A comment header 8000 bytes larger than the original's, from the original
// each time (put back, synced, outside the timing).
void BM_RewritePlus8000(benchmark::State& bench) {
  std::string target = Target("plus-8000.ogg");
  AudioState state;
  state.Type = audioinfo::FileTypeOggVorbis;
  audioinfo::ReadOggVorbisFile(state, target);
  state.infoComments = std::u16string(8000 - 8, u'x');  // "Comment=" + value
  for (auto _ : bench) {
    bench.PauseTiming();
    CopyDurably(Original(), target, false);
    bench.ResumeTiming();
    audioinfo::WriteOggVorbisFile(state, target);
  }
}

BENCHMARK(BM_ReadOggVorbisFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DurableCopyFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RewriteSameSize)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RewritePlus8000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
