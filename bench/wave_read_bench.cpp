// Reading a WAV file with an INFO list, a title and 100 cue points with
// labels, notes and texts. The "data" chunk is stepped over, never read, so
// the cost stays the same whatever the size of the audio (the files are
// sparse: a gigabyte of audio costs no disk).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audioinfo/audio_state.h"
#include "formats/riff/wave_reader.h"
#include "formats/riff/wave_writer.h"
#include "platform/file.h"

namespace {

void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutText(std::vector<std::uint8_t>& b, const char* t) {
  for (; *t; ++t) b.push_back(static_cast<std::uint8_t>(*t));
}

// A 16-bit stereo WAV of dataBytes bytes of silence, then INFO and 100 cues
// written by our own writer.
std::string MakeFile(std::int64_t dataBytes) {
  std::string path = "/tmp/audioinfo-wave-bench-" + std::to_string(::getpid()) + "-" + std::to_string(dataBytes) + ".wav";
  std::vector<std::uint8_t> head;
  PutText(head, "RIFF");
  PutU32(head, static_cast<std::uint32_t>(36 + dataBytes));
  PutText(head, "WAVEfmt ");
  PutU32(head, 16);
  PutU16(head, 1);
  PutU16(head, 2);
  PutU32(head, 44100);
  PutU32(head, 176400);
  PutU16(head, 4);
  PutU16(head, 16);
  PutText(head, "data");
  PutU32(head, static_cast<std::uint32_t>(dataBytes));
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size()) ||
      ::ftruncate(fd, static_cast<off_t>(head.size()) + dataBytes) != 0) {
    std::perror("bench file");
    std::abort();
  }
  ::close(fd);

  audioinfo::AudioState state;
  state.infoArtist = u"An artist";
  state.infoAlbum = u"An album";
  state.infoComments = u"Some comments about the recording";
  state.infoCopyright = u"(c) 2024";
  state.infoGenreS = u"Genre";
  state.infoYear = 2024;
  state.infoTrack = 7;
  state.infoTitle = u"A title";
  for (std::uint32_t i = 0; i < 100; ++i) {
    audioinfo::CuePoint cue;
    cue.position = i * 4410;
    cue.length = 100;
    cue.label = u"label " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
    cue.note = u"a note for this cue";
    cue.text = u"region text";
    state.cues.InsertCueSorted(std::move(cue));
  }
  if (!audioinfo::WriteWaveFile(state, path).ok()) std::abort();
  return path;
}

void BM_ReadWaveWithInfoAndCues(benchmark::State& bench) {
  const std::string path = MakeFile(bench.range(0));
  for (auto _ : bench) {
    // The open is part of a read, as the object does it.
    auto file = audioinfo::File::Open(path, audioinfo::File::Access::Read);
    if (!file) {
      bench.SkipWithError("no file");
      break;
    }
    audioinfo::AudioState state;
    state.Type = audioinfo::FileTypeWav;
    audioinfo::ReadWaveFile(state, *file);
    if (state.cues.cueCount() != 100) bench.SkipWithError("cues not read");
    benchmark::DoNotOptimize(state.Samples);
  }
  const std::int64_t bytes = bench.range(0);
  bench.SetLabel(bytes < (1 << 20) ? std::to_string(bytes >> 10) + " KiB of audio"
                                   : std::to_string(bytes >> 20) + " MiB of audio");
  ::unlink(path.c_str());
}
BENCHMARK(BM_ReadWaveWithInfoAndCues)->Arg(1 << 10)->Arg(64 << 20)->Arg(std::int64_t{1} << 30);

}  // namespace
