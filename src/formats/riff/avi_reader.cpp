#include "formats/riff/avi_reader.h"

#include <new>

#include "formats/riff/decoded_format.h"
#include "formats/riff/wave_properties.h"
#include "formats/riff/avi_streams.h"
#include "model/tag_state.h"

namespace audioinfo {
namespace {

// A stream whose blocks vary in size (VBR MP3): each data chunk is one block
// of scale / rate seconds, so the length is in the chunks, not in the header.
// The same holds for every stream of a file whose sizes were left open.
bool HasVariableBlocks(const AviAudioStream& stream) {
  return stream.haveSampleSize && stream.sampleSize == 0 && stream.scale > 0 && stream.rate > 0;
}

// blocks × scale / rate seconds at the frequency, saturated.
std::uint64_t FramesOfBlocks(std::uint64_t blocks, const AviAudioStream& stream, std::uint32_t frequency) {
  const long double frames = static_cast<long double>(blocks) * stream.scale * frequency / stream.rate;
  return frames >= 18446744073709551615.0L ? ~std::uint64_t{0} : static_cast<std::uint64_t>(frames);
}

void ReadInto(AudioState& state, const ByteSource& source) {
  std::optional<AviStreams> streams = ReadAviStreams(source, state.diagnostics);
  if (!streams) {
    state.diagnostics.Note("avi-not-avi", -1, "no RIFF \"AVI \" form in the file");
    return;
  }
  // The INFO list is the file's tag. The info properties stay as they are:
  // AVI files carry no text for them, and nothing is written to them.
  SetReadTags(state, TagFamily::RiffInfo, ReadAviInfoEntries(source, state.diagnostics));
  if (!streams->firstAudio) {
    state.diagnostics.Note("avi-no-audio", -1, "the file has no audio stream");
    return;
  }
  const AviAudioStream& stream = *streams->firstAudio;
  if (!stream.format) {
    state.diagnostics.Note("avi-no-format", -1, "the first audio stream has no format chunk");
    return;
  }
  WaveFormatRecord format = WaveFormatRecord::FromBytes(stream.format->data(), stream.format->size());

  std::uint64_t bytes = std::uint64_t{format.header.nBlockAlign} * stream.length;
  std::optional<std::uint64_t> blocks;
  const bool variable = HasVariableBlocks(stream);
  // A file written to a pipe keeps the placeholder lengths its writer began
  // with: its chunks are all that tell the length.
  if (variable || streams->sizesOpen) {
    if (std::optional<AviStreamChunks> chunks = CountAviStreamChunks(source, stream.streamNumber, state.diagnostics)) {
      bytes = chunks->bytes;
      if (variable) blocks = chunks->chunks;
    } else if (variable) {
      state.diagnostics.Note("avi-no-index", -1,
                             "the audio stream's blocks vary in size and the file has no index or movie list; "
                             "its length is estimated from the stream header");
    }
  }
  state.Size = SaturateToInt32(bytes);

  std::optional<WaveFormatEx> decoded = DecodedFormatOf(format, /*keepPcmCbSize=*/true);
  if (!decoded) {
    state.diagnostics.Note("no-decoded-format", -1, "no codec decodes the audio stream's format");
    return;
  }
  DeclaredFrames declared;
  if (blocks) declared.counted = FramesOfBlocks(*blocks, stream, decoded->nSamplesPerSec);
  SetWaveProperties(state, format, *decoded, bytes, declared);
}

}  // namespace

void ReadAviAudio(AudioState& state, const ByteSource& source) {
  try {
    ReadInto(state, source);
  } catch (const std::bad_alloc&) {
    // What was set so far stays, as after any other failure.
  }
}

int ProbeAviFile(const ByteSource& source) {
  try {
    Diagnostics quiet;
    std::optional<AviStreams> streams = ReadAviStreams(source, quiet);
    return streams && streams->firstAudio ? 1 : -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

}  // namespace audioinfo
