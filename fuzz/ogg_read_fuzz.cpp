// Fuzzes the Ogg Vorbis reader and probe: vorbisfile over our file source.
#include <cstddef>
#include <cstdint>

#include <unistd.h>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_vorbis_reader.h"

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
