// Fuzzes the Ogg Vorbis reader and probe: vorbisfile over our file source.
#include <cstddef>
#include <cstdint>

#include <unistd.h>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_vorbis_reader.h"

// vorbisfile 1.3.7 loses the serial-number list of a link whose headers
// fail while it searches a damaged file for links: a few bytes inside the
// library, not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  char path[] = "/tmp/audioinfo-ogg-read-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) return 0;
  bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  if (written) {
    audioinfo::AudioState state;
    state.Type = audioinfo::FileTypeOggVorbis;
    audioinfo::ReadOggVorbisFile(state, path);
    audioinfo::ProbeOggVorbisFile(path);
  }
  ::unlink(path);
  return 0;
}
