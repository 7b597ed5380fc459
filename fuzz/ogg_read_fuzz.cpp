// Fuzzes the Ogg Vorbis reader and probe: vorbisfile over bytes in memory.
#include <cstddef>
#include <cstdint>

#include "audioinfo/audio_state.h"
#include "formats/ogg/ogg_vorbis_reader.h"
#include "platform/byte_source.h"

// vorbisfile 1.3.7 loses the serial-number list of a link whose headers
// fail while it searches a damaged file for links: a few bytes inside the
// library, not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  audioinfo::MemoryByteSource source(audioinfo::ByteSpan(data, size));
  audioinfo::AudioState state;
  state.diagnostics.Enable(true);
  state.Type = audioinfo::FileTypeOggVorbis;
  audioinfo::ReadOggVorbisFile(state, source);
  audioinfo::ProbeOggVorbisFile(source);
  return 0;
}
