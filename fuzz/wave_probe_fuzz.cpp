// Fuzzes the top-level RIFF search of the WAV probe.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "formats/riff/wave_probe.h"

// Puts each input into its own temporary file, since the probe is called by path here, and removes
// that file on the way out.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  char path[] = "/tmp/audioinfo-fuzz-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) return 0;
  // A short write also ends the run, so the probe never sees a truncated input.
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    ::unlink(path);
    return 0;
  }
  ::close(fd);
  audioinfo::ProbeWaveFile(path);
  ::unlink(path);
  return 0;
}
