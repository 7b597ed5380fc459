/*
 * Fills the audio state from an Ogg Opus stream and tells whether a source is one. Reading parses
 * the two header packets, finds the last granule position, derives length and bitrate from it, and
 * hands the comment entries on as fields. Failures on the way to the fields go through GiveUp, so
 * a half-filled state is not left behind. The probe parses the same headers but stops there.
 */
#include "formats/ogg/ogg_opus_reader.h"

#include <algorithm>
#include <limits>
#include <new>

#include "formats/flac/flac_reader.h"
#include "formats/ogg/opus_headers.h"
#include "formats/ogg/ogg_page_sync.h"
#include "platform/buffered_reader.h"

namespace audioinfo {
namespace {

constexpr std::size_t kReadWindow = std::size_t{64} << 10;
// The header pages of most files fit in the first fill, one chunk of the
// page sync; big comment packets (pictures) take fills that double.
constexpr std::size_t kHeaderFill = OggPageSync::kChunk;

// The type is cleared after the reset, so the state ends up naming no format.
void GiveUp(AudioState& state) {
  state.ResetState();
  state.Type = FileTypeNone;
}

// Negative values become 0 and values too large for 32 bits become the largest one, where a plain
// cast could wrap.
std::int32_t Clamp32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

// The gain is in 1/256 dB and is cut, not rounded, to hundredths. -384 gives -150 and "-1.50".
std::string GainText(std::int16_t q78) {
  const int hundredths = q78 * 100 / 256;
  std::string text = std::to_string(hundredths / 100) + "." + std::to_string(std::abs(hundredths % 100) / 10) +
                     std::to_string(std::abs(hundredths % 10));
  // Between -1 and 0 dB the whole part is 0 and loses its sign: -128 gives -50, which would read
  // "0.50" without this.
  if (hundredths < 0 && hundredths > -100) text = "-" + text;
  return text;
}

void SetProperties(AudioState& state, const OpusHead& head, std::int64_t samples, std::int64_t audioBytes) {
  state.FormatTag = 0;
  // The rate is the one Opus is played at; the input rate from the header appears only in the
  // format text.
  state.Frequency = static_cast<std::int32_t>(kOpusPlaybackRate);
  state.Channels = head.channels;
  state.BitsPerSample = 16;
  state.Samples = Clamp32(samples);
  // In ms, rounded; divided first, as a granule from the file may be near 2^63.
  constexpr std::int64_t kPerMs = kOpusPlaybackRate / 1000;
  // 1000 samples at 48 per ms are 20 ms with 40 left over, which rounds up to 21.
  state.Duration = Clamp32(samples / kPerMs + (samples % kPerMs >= kPerMs / 2 ? 1 : 0));
  if (samples > 0 && audioBytes > 0) {
    // Floating point, as the product of bytes, bits and rate could overflow 64 bits for a huge
    // file.
    const long double bits = static_cast<long double>(audioBytes) * 8.0L * kOpusPlaybackRate;
    state.Bitrate = Clamp32(static_cast<std::int64_t>(bits / static_cast<long double>(samples) + 0.5L));
  }
  std::string text = "Ogg Opus " + std::to_string(kOpusPlaybackRate) + " Hz; " + ChannelWords(head.channels) + "; " +
                     std::to_string((state.Bitrate + 500) / 1000) + " Kbps; ";
  if (head.inputRate != 0) text += "input " + std::to_string(head.inputRate) + " Hz; ";
  text += "pre-skip " + std::to_string(head.preSkip) + "; ";
  if (head.outputGain != 0) text += "gain " + GainText(head.outputGain) + " dB; ";
  state.SetFormatString(text);
}

}  // namespace

std::optional<std::size_t> OpusHeaderCount(const std::vector<std::uint8_t>& first) {
  return ParseOpusHead(first) ? std::optional<std::size_t>(2) : std::nullopt;
}

void RefuseOtherCodec(AudioState& state, const ByteSource& source, std::string_view wanted) {
  const std::string codec = OggCodecOfFile(source);
  if (!codec.empty() && codec != wanted) {
    state.diagnostics.Note("ogg-other-codec", 0, [&] {
      return "the Ogg stream holds " + codec + " audio, not " + std::string(wanted);
    });
  }
  GiveUp(state);
}

void ReadOggOpusFile(AudioState& state, const ByteSource& source) {
  try {
    BufferedReader reader(source, kReadWindow, kHeaderFill);
    OggStreamHeaders headers;
    if (!ReadOggStreamHeaders(reader, OpusHeaderCount, headers, state.diagnostics).empty()) {
      return RefuseOtherCodec(state, source, "Opus");
    }
    // OpusHeaderCount accepts a stream only when its first packet parses as OpusHead, which is why
    // head is used below without a test.
    const std::optional<OpusHead> head = ParseOpusHead(headers.packets[0]);
    const std::optional<OpusTags> tags = ParseOpusTags(headers.packets[1], state.diagnostics, headers.pages.front().offset);
    if (!tags) {
      state.diagnostics.Note("opus-tags-unreadable", headers.pages.front().offset, "the OpusTags header is damaged");
      return GiveUp(state);
    }
    std::optional<std::int64_t> last = OggStreamLastGranule(reader, headers);
    // A missing length is no failure: samples become 0 and the comment fields are still read.
    if (!last) state.diagnostics.Note("ogg-length-unknown", -1, "no page of the stream gives its length");
    // A last granule of 48312 with a pre-skip of 312 leaves 48000 samples, one second. A granule
    // below the pre-skip gives 0.
    const std::int64_t samples = last ? std::max<std::int64_t>(*last - head->preSkip, 0) : 0;
    // Everything after the header pages counts as audio, page headers included, so the bitrate
    // comes out slightly above that of the packets.
    SetProperties(state, *head, samples, source.Size() - headers.headerEnd);
    std::vector<std::string_view> entries(tags->comments.entries.begin(), tags->comments.entries.end());
    ReadVorbisCommentFields(entries, state);
  } catch (const std::bad_alloc&) {
    state.diagnostics.Note("out-of-memory", -1, "the stream's headers did not fit in memory");
    GiveUp(state);
  }
}

int ProbeOggOpusFile(const ByteSource& source) {
  try {
    BufferedReader reader(source, kReadWindow, kHeaderFill);
    OggStreamHeaders headers;
    // Takes the notes of the parsers and is dropped, so probing a file of another format reports
    // nothing.
    Diagnostics quiet;
    if (!ReadOggStreamHeaders(reader, OpusHeaderCount, headers, quiet).empty()) return 0;
    return ParseOpusTags(headers.packets[1], quiet, -1) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace audioinfo
