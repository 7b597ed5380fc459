/*
 * Fills an AudioState from a native FLAC stream, or just answers whether a source holds one. Both
 * jobs run ReadFlacMetadata over a source that holds the file's first bytes in memory. A read then
 * derives duration and bit rate from STREAMINFO and the size of the frames, and adds the pictures
 * and the comment fields. A refused stream, or memory that runs out midway, resets the state so
 * that no half-filled one is left.
 */
#include "formats/flac/flac_reader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>

#include "formats/tags/vorbis_comments.h"
#include "model/tag_state.h"

namespace audioinfo {
namespace {

// The metadata of most files (STREAMINFO, a seek table, the comments) lies
// in the first bytes; the end holds an ID3v1 tag when one was appended.
constexpr std::size_t kHeldHead = 16384;
constexpr std::size_t kHeldTail = 128;

// Caps at 2147483647 instead of wrapping to a negative number: a FLAC sample count has 36 bits, so
// 3000000000 samples are stored as 2147483647.
std::int32_t Clamp32(std::uint64_t value) {
  return static_cast<std::int32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

// Bytes at the end that are an ID3v1 tag, not frames.
std::int64_t TrailingTagBytes(const ByteSource& source, std::int64_t audioStart) {
  const std::int64_t size = source.Size();
  std::array<char, 3> tag{};
  // With fewer than 128 bytes after the metadata a tag would overlap it, so none is looked for,
  // and taking the 128 off can't push the caller's frame byte count below zero.
  if (size - audioStart < 128 || source.ReadAt(size - 128, tag.data(), tag.size()) != 3) return 0;
  return std::string_view(tag.data(), 3) == "TAG" ? 128 : 0;
}

void GiveUp(AudioState& state) {
  state.ResetState();
  state.Type = FileTypeNone;
}

}  // namespace

std::string ChannelWords(int channels) {
  if (channels == 1) return "Mono";
  if (channels == 2) return "Stereo";
  return std::to_string(channels) + " channels";
}

void SetFlacProperties(AudioState& state, const FlacStreamInfo& info, std::int64_t audioBytes,
                       std::string_view codecName) {
  state.FormatTag = 0;
  state.Frequency = static_cast<std::int32_t>(info.sampleRate);
  state.Channels = info.channels;
  state.BitsPerSample = info.bitsPerSample;
  state.Samples = Clamp32(info.totalSamples);
  const std::uint64_t rate = info.sampleRate;
  // Milliseconds, rounded to the nearest: 30 samples at 44100 Hz give (30000 + 22050) / 44100 = 1.
  // The rate must not be 0; ParseFlacStreamInfo yields no info for such a stream.
  state.Duration = Clamp32((info.totalSamples * 1000 + rate / 2) / rate);
  if (info.totalSamples > 0 && audioBytes > 0) {
    // bytes * 8 * rate / samples, in 128 bits' worth of care: bytes below 2^63, rate below 2^20.
    const long double bits = static_cast<long double>(audioBytes) * 8.0L * static_cast<long double>(rate);
    // 1000000 bytes for 441000 samples at 44100 Hz give 800000 bits per second.
    state.Bitrate = Clamp32(static_cast<std::uint64_t>(bits / static_cast<long double>(info.totalSamples) + 0.5L));
  }
  // Built last because it prints the Bitrate set above, rounded to whole thousands.
  state.SetFormatString(std::string(codecName) + " " + std::to_string(info.sampleRate) + " Hz; " +
                        ChannelWords(info.channels) + "; " + std::to_string(info.bitsPerSample) + " bit; " +
                        std::to_string((state.Bitrate + 500) / 1000) + " Kbps; ");
}

void ReadFlacFile(AudioState& state, const ByteSource& file) {
  try {
    const EndsHeldByteSource source(file, kHeldHead, kHeldTail);
    FlacMetadata metadata;
    if (!ReadFlacMetadata(source, metadata, state.diagnostics).empty()) return GiveUp(state);
    const std::int64_t audioBytes = source.Size() - metadata.audioStart - TrailingTagBytes(source, metadata.audioStart);
    SetFlacProperties(state, metadata.info, audioBytes, "FLAC");
    if (metadata.info.totalSamples == 0) {
      state.diagnostics.Note("flac-length-unknown", metadata.blocks.front().offset,
                             "STREAMINFO gives no sample count: the length is unknown");
    }
    // The PICTURE blocks' pictures come first, then those of the comments.
    for (const FlacPictureBlock& block : metadata.pictures) {
      AddReadPicture(state, block.fields.picture, block.imageOffset(metadata));
    }
    // The views point into the strings of metadata, which must stay unchanged through the next
    // call.
    std::vector<std::string_view> entries(metadata.comments.entries.begin(), metadata.comments.entries.end());
    ReadVorbisCommentFields(entries, state);
  } catch (const std::bad_alloc&) {
    state.diagnostics.Note("out-of-memory", -1, "the file's metadata did not fit in memory");
    GiveUp(state);
  }
}

int ProbeFlacFile(const ByteSource& file) {
  try {
    // Only metadata is read here, so no tail is held.
    const EndsHeldByteSource source(file, kHeldHead, 0);
    FlacMetadata metadata;
    Diagnostics quiet;
    return ReadFlacMetadata(source, metadata, quiet).empty() ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace audioinfo
