// Fuzzes the WAV reader and the save path: read the input, write the state
// back into it, read it again; the second read must still be a WAV file
// whenever the first one was and the write succeeded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include <unistd.h>

#include "audioinfo/audio_state.h"
#include "formats/riff/wave_probe.h"
#include "formats/riff/wave_reader.h"
#include "formats/riff/wave_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  char path[] = "/tmp/audioinfo-wave-fuzz-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) return 0;
  bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  if (written) {
    audioinfo::ProbeWaveFile(path);
    audioinfo::AudioState state;
    state.Type = audioinfo::FileTypeWav;
    audioinfo::ReadWaveFile(state, path);
    const bool wasWave = state.Type == audioinfo::FileTypeWav;
    if (state.cues.cueCount() == 0) {
      audioinfo::CuePoint cue;
      cue.position = 1;
      cue.label = u"l";
      state.cues.InsertCueSorted(std::move(cue));
    }
    state.infoTitle = u"fuzz";
    const int result = audioinfo::WriteWaveFile(state, path);
    audioinfo::AudioState again;
    again.Type = audioinfo::FileTypeWav;
    audioinfo::ReadWaveFile(again, path);
    if (wasWave && result == 1 && (again.Type != audioinfo::FileTypeWav || again.cues.cueCount() == 0)) std::abort();
  }
  ::unlink(path);
  return 0;
}
