// Fuzzes the AVI stream search, the chunk count of VBR streams and the AVI
// audio reader, from memory.
#include <cstddef>
#include <cstdint>

#include "audioinfo/audio_state.h"
#include "formats/riff/avi_reader.h"
#include "platform/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  audioinfo::MemoryByteSource source(audioinfo::ByteSpan(data, size));
  audioinfo::ProbeAviFile(source);
  audioinfo::AudioState state;
  state.diagnostics.Enable(true);
  state.Type = audioinfo::FileTypeAvi;
  audioinfo::ReadAviAudio(state, source);
  return 0;
}
