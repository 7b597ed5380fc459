// Reading the properties of small Ogg Vorbis files (a few seconds each, at
// several qualities): the quick read of plain files next to vorbisfile,
// whose open decodes the setup header's codebooks, from memory and from a
// file as GetAudioInformation reads it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_vorbis_reader.h"
#include "platform/byte_source.h"
#include "platform/file.h"
#include "vorbis_noise.h"

namespace {

using audioinfo::AudioState;

// Times two Ogg Vorbis readers over the same handful of generated clips, so their figures can be
// compared directly. The shapes drive an encoder once, on first use; the resulting bytes are held
// for the whole process and also written out as temporary files. Two templated loops, one per kind
// of source, take the reader as a template argument and step through the clips in turn. Each
// reported time is therefore an average over the mix of shapes.
struct Shape {
  int channels;
  long rate;
  float quality;
};
// The qualities span libvorbis's range, from -0.1 to 1.0.
constexpr Shape kShapes[] = {{2, 44100, -0.1f}, {2, 44100, 0.3f}, {2, 44100, 0.6f}, {1, 22050, 0.2f}, {2, 48000, 1.0f}};

const std::vector<std::vector<unsigned char>>& Files() {
  static const std::vector<std::vector<unsigned char>> files = [] {
    std::vector<std::vector<unsigned char>> made;
    for (const Shape& s : kShapes) {
      std::vector<unsigned char> bytes;
      // The length is in samples per channel, so rate * 3 gives three seconds at any rate: 66150
      // samples for the 22050 Hz shape. The encoder hands over its output in pieces, which are
      // appended in order.
      audioinfo::bench::EncodeVorbisNoise(s.channels, s.rate, s.rate * 3, s.quality,
                                          [&](const unsigned char* data, std::size_t n) { bytes.insert(bytes.end(), data, data + n); });
      made.push_back(std::move(bytes));
    }
    return made;
  }();
  return files;
}

const std::vector<std::string>& Paths() {
  static const std::vector<std::string> paths = [] {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "audioinfo-ogg-properties-bench";
    std::filesystem::create_directories(dir);
    std::vector<std::string> made;
    for (std::size_t i = 0; i < Files().size(); ++i) {
      std::string path = (dir / ("small-" + std::to_string(i) + ".ogg")).string();
      // The stream is a temporary, so it is flushed and closed at the end of this statement,
      // before any benchmark opens the path. Files left by an earlier run are overwritten.
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(Files()[i].data()),
                                                  static_cast<std::streamsize>(Files()[i].size()));
      made.push_back(path);
    }
    return made;
  }();
  return paths;
}

template <void (*Read)(AudioState&, const audioinfo::ByteSource&)>
void BM_FromMemory(benchmark::State& bench) {
  // Fetched before the loop so that the first call's encoding stays out of the timing.
  const auto& files = Files();
  std::size_t i = 0;
  for (auto _ : bench) {
    audioinfo::MemoryByteSource source(files[i++ % files.size()]);
    AudioState state;
    state.Type = audioinfo::FileTypeOggVorbis;
    Read(state, source);
    // A reader that changes the preset Type is taken to have rejected the file.
    if (state.Type != audioinfo::FileTypeOggVorbis) bench.SkipWithError("not read");
    benchmark::DoNotOptimize(state.Samples);
  }
}

template <void (*Read)(AudioState&, const audioinfo::ByteSource&)>
void BM_FromFile(benchmark::State& bench) {
  const auto& paths = Paths();
  std::size_t i = 0;
  for (auto _ : bench) {
    // Opening is inside the loop, so its cost counts towards each read.
    auto file = audioinfo::File::Open(paths[i++ % paths.size()], audioinfo::File::Access::Read);
    AudioState state;
    state.Type = audioinfo::FileTypeOggVorbis;
    Read(state, *file);
    if (state.Type != audioinfo::FileTypeOggVorbis) bench.SkipWithError("not read");
    benchmark::DoNotOptimize(state.Samples);
  }
}

// These wrappers give both readers the exact signature that the Read template parameter demands.
void ReadQuickly(AudioState& state, const audioinfo::ByteSource& source) { audioinfo::ReadOggVorbisFile(state, source); }
void ReadWithVorbisfile(AudioState& state, const audioinfo::ByteSource& source) {
  audioinfo::ReadOggVorbisFileWithVorbisfile(state, source);
}

BENCHMARK(BM_FromMemory<ReadQuickly>)->Name("SmallOgg/Memory/Quick")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromMemory<ReadWithVorbisfile>)->Name("SmallOgg/Memory/Vorbisfile")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromFile<ReadQuickly>)->Name("SmallOgg/File/Quick")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FromFile<ReadWithVorbisfile>)->Name("SmallOgg/File/Vorbisfile")->Unit(benchmark::kMicrosecond);

}  // namespace
