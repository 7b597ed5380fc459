#include "formats/riff/avi_reader.h"

#include <new>

#include "formats/riff/decoded_format.h"
#include "formats/riff/wave_properties.h"
#include "platform/avi_streams.h"

namespace audioinfo {
namespace {

void ReadInto(AudioState& state, const Path& path) {
  std::optional<AviStreams> streams = ReadAviStreams(path);
  if (!streams || !streams->firstAudio || !streams->firstAudio->format) return;
  const AviAudioStream& stream = *streams->firstAudio;
  WaveFormatRecord format = WaveFormatRecord::FromBytes(stream.format->data(), stream.format->size());

  const std::uint64_t bytes = std::uint64_t{format.header.nBlockAlign} * stream.length;
  state.Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes));

  std::optional<WaveFormatEx> decoded = DecodedFormatOf(format, /*keepPcmCbSize=*/true);
  if (!decoded) return;
  SetWaveProperties(state, format, *decoded, bytes);
}

}  // namespace

void ReadAviAudio(AudioState& state, const Path& path) {
  try {
    ReadInto(state, path);
  } catch (const std::bad_alloc&) {
    // What was set so far stays, as after any other failure.
  }
}

int ProbeAviFile(const Path& path) {
  try {
    std::optional<AviStreams> streams = ReadAviStreams(path);
    return streams && streams->firstAudio ? 1 : -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

}  // namespace audioinfo
