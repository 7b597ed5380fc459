// Fuzzes the AVI stream search and the AVI audio reader.
#include <cstddef>
#include <cstdint>

#include <unistd.h>

#include "audioinfo/audio_state.h"
#include "formats/riff/avi_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  char path[] = "/tmp/audioinfo-avi-fuzz-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) return 0;
  bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  if (written) {
    audioinfo::ProbeAviFile(path);
    audioinfo::AudioState state;
    state.Type = audioinfo::FileTypeAvi;
    audioinfo::ReadAviAudio(state, path);
  }
  ::unlink(path);
  return 0;
}
