// Fuzzes the Ogg Vorbis reader and probe over bytes in memory: the quick
// read of plain files must read as vorbisfile does whenever vorbisfile
// takes the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <tuple>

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
  const int probed = audioinfo::ProbeOggVorbisFile(source);
  audioinfo::AudioState reference;
  reference.Type = audioinfo::FileTypeOggVorbis;
  audioinfo::ReadOggVorbisFileWithVorbisfile(reference, source);
  auto fields = [](const audioinfo::AudioState& s) {
    return std::make_tuple(s.Type, s.Frequency, s.Channels, s.Bitrate, s.Samples, s.Duration, s.infoTitle, s.infoArtist,
                           s.infoYear, s.infoTrack);
  };
  if (probed != (reference.Type == audioinfo::FileTypeOggVorbis ? 1 : 0)) std::abort();
  if (reference.Type == audioinfo::FileTypeOggVorbis && fields(state) != fields(reference)) std::abort();
  return 0;
}
