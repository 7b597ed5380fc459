/*
 * Answers questions about stored wave formats from one table, kCodecs, whose rows hold the rules
 * of one format tag as function pointers. A record is normalised by FromBytes, its tag selects a
 * row through CodecFor, and the row says whether it decodes, to how many bits and into how many
 * sample frames. SuggestDecodedFormat builds the PCM format from that, and CodecConversion::Open
 * accepts just that format as destination. The row functions divide by header fields without
 * checking them, so the decodes and sizable tests must come before a frame count.
 */
#include "formats/codecs/codec_registry.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/bytes.h"

namespace audioinfo {
namespace {

// The tail of the sub-format GUIDs of extensible formats; the first two
// bytes hold the plain format tag.
constexpr std::uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The plain tag behind a format: the sub-format of an extensible record, or
// 0 when it has none that is known.
std::uint16_t SubFormatTag(const WaveFormatRecord& f) {
  // The 22 bytes are 6 bytes of other fields and the 16-byte GUID; a shorter record would leave
  // part of the GUID as zero filling.
  if (f.header.cbSize < 22) return 0;
  const std::uint8_t* guid = f.extra.data() + 6;
  if (std::memcmp(guid + 2, kSubFormatTail, sizeof kSubFormatTail) != 0) return 0;
  return LoadLe16(guid);
}

// Besides refusing empty formats, this keeps the channel count and block size from being zero
// where the frame functions divide by them.
bool HasBasics(const WaveFormatEx& h) { return h.nChannels >= 1 && h.nSamplesPerSec >= 1 && h.nBlockAlign >= 1; }

// A count the extra bytes declare, such as samples per block; 0 when absent.
std::uint16_t DeclaredSamplesPerBlock(const WaveFormatRecord& f) {
  // Both ADPCM formats keep this count in the first two extra bytes. BlockFrames takes 0 as no
  // declaration.
  return f.header.cbSize >= 2 ? LoadLe16(f.extra.data()) : 0;
}

// Samples per channel in an IMA ADPCM block of the given bytes: a 4-byte
// header per channel with one sample, then 8 samples per 4 bytes per channel.
std::uint64_t ImaBlockSamples(std::uint64_t bytes, std::uint64_t channels) {
  // Bytes too few for the headers hold no samples; without this test the unsigned subtraction
  // would wrap.
  if (bytes < 4 * channels) return 0;
  // Dividing before multiplying drops an unfinished group of 4 bytes per channel. A stereo block
  // of 1024 bytes has 1016 behind its headers, so 127 groups and 127 * 8 + 1 = 1017 samples.
  return (bytes - 4 * channels) / (4 * channels) * 8 + 1;
}

// MS ADPCM: a 7-byte header per channel with two samples, then two samples per byte.
std::uint64_t AdpcmBlockSamples(std::uint64_t bytes, std::uint64_t channels) {
  if (bytes < 7 * channels) return 0;
  // A stereo block of 1024 bytes has 1010 bytes of data, so 1010 * 2 / 2 + 2 = 1012 samples per
  // channel.
  return (bytes - 7 * channels) * 2 / channels + 2;
}

// Whole blocks and a trailing part block, each capped by the samples per block.
std::uint64_t BlockFrames(const WaveFormatRecord& f, std::uint64_t bytes,
                          std::uint64_t (*blockSamples)(std::uint64_t, std::uint64_t)) {
  // The block size must not be zero, which HasBasics ensures for formats that passed decodes.
  const std::uint64_t align = f.header.nBlockAlign;
  const std::uint64_t channels = f.header.nChannels;
  std::uint64_t perBlock = blockSamples(align, channels);
  std::uint16_t declared = DeclaredSamplesPerBlock(f);
  // A declared count can lower the computed one but not raise it, as a block can't hold more
  // samples than its bytes allow.
  if (declared >= 1 && declared < perBlock) perBlock = declared;
  std::uint64_t frames = bytes / align * perBlock;
  // With IMA stereo blocks of 1024 bytes, 2500 bytes give 2 * 1017 frames, and the remaining 452
  // bytes give 55 * 8 + 1 = 441, together 2475.
  frames += std::min(perBlock, blockSamples(bytes % align, channels));
  return frames;
}

// a * b / c for c > 0 without overflow of the product; saturates.
std::uint64_t ScaleU64(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  // Splitting a into quotient and remainder keeps the products small. For 1000000 bytes at 44100
  // Hz and 16000 bytes per second, q is 62 and r is 8000, so 2734200 + 22050 = 2756250 frames.
  const std::uint64_t q = a / c;
  const std::uint64_t r = a % c;
  // The limit is divided by b rather than multiplying first, so the test itself can't overflow; b
  // may be zero and is kept out of the division.
  if (b != 0 && q > std::numeric_limits<std::uint64_t>::max() / b) return std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t whole = q * b;
  // r < c; c and b come from 32-bit fields, so r * b fits in 64 bits.
  const std::uint64_t part = r * b / c;
  return whole > std::numeric_limits<std::uint64_t>::max() - part ? std::numeric_limits<std::uint64_t>::max()
                                                                   : whole + part;
}

// The part behind the comma is padded to three digits: 8000 gives "8,000 kHz" and 11025 gives
// "11,025 kHz".
std::string Rate(std::uint32_t rate) {
  std::string thousands = std::to_string(rate / 1000);
  std::string rest = std::to_string(rate % 1000);
  return thousands + "," + std::string(3 - rest.size(), '0') + rest + " kHz";
}

std::string ChannelWord(std::uint16_t channels) {
  if (channels == 1) return "Mono";
  if (channels == 2) return "Stereo";
  return std::to_string(channels) + " Channels";
}

std::string RateBitsChannels(const WaveFormatEx& h) {
  return Rate(h.nSamplesPerSec) + ", " + std::to_string(h.wBitsPerSample) + " Bit, " + ChannelWord(h.nChannels);
}

std::string BitRate(const WaveFormatEx& h) {
  // Widened before the multiplication, which could pass 32 bits. 16000 bytes per second give 128;
  // fractions are dropped.
  return std::to_string(std::uint64_t{h.nAvgBytesPerSec} * 8 / 1000) + " kBit/s";
}

// What one codec knows about one format tag.
struct Codec {
  // The public functions that take a driver refuse a row whose driver differs from the one asked
  // for.
  CodecDriverId driver;
  // The lookup key. It must be unique in the table, since CodecFor stops at the first match.
  std::uint16_t tag;
  const char* name;
  // Whether the codec decodes this format.
  bool (*decodes)(const WaveFormatRecord&);
  // Bits per sample of the PCM it decodes to.
  std::uint16_t (*decodedBits)(const WaveFormatRecord&);
  // Sample frames that the source bytes decode to.
  std::uint64_t (*frames)(const WaveFormatRecord&, std::uint64_t);
  // MPEG frames vary in length: their count is estimated from the byte rate.
  bool estimated() const { return tag == kWaveFormatMpeg || tag == kWaveFormatMpegLayer3; }
  // Whether those frames can be had at all: the MPEG estimates need a byte rate.
  bool sizable(const WaveFormatRecord& f) const { return !estimated() || f.header.nAvgBytesPerSec >= 1; }
  // May be called for a format that decodes refuses, so it must cope with odd header values and
  // can't rely on HasBasics.
  std::string (*details)(const WaveFormatRecord&);
};

bool PcmBitsValid(std::uint16_t bits) { return bits >= 1 && bits <= 32; }
// Both widths decode to 32-bit PCM, as the float rows report through decodedBits.
bool FloatBitsValid(std::uint16_t bits) { return bits == 32 || bits == 64; }

// A trailing part block is dropped: 1003 bytes in blocks of 4 give 250 frames.
std::uint64_t WholeBlocks(const WaveFormatRecord& f, std::uint64_t bytes) { return bytes / f.header.nBlockAlign; }

// The sub-formats an extensible record may carry, decoded as their plain tags are.
bool ExtensibleDecodes(const WaveFormatRecord& f) {
  // Sizes that don't fill whole bytes are refused here, while the plain PCM row takes them. A size
  // of 0 passes this test but fails those for the sub-formats.
  const std::uint16_t bits = f.header.wBitsPerSample;
  if (!HasBasics(f.header) || bits % 8 != 0) return false;
  switch (SubFormatTag(f)) {
    case kWaveFormatPcm: return PcmBitsValid(bits);
    case kWaveFormatIeeeFloat: return FloatBitsValid(bits);
    case kWaveFormatALaw:
    case kWaveFormatMuLaw: return bits == 8;
    // SubFormatTag returns 0 for a short record or a foreign GUID, which ends up here and is
    // refused.
    default: return false;
  }
}

std::uint16_t ExtensibleDecodedBits(const WaveFormatRecord& f) {
  switch (SubFormatTag(f)) {
    case kWaveFormatIeeeFloat: return 32;
    case kWaveFormatALaw:
    case kWaveFormatMuLaw: return 16;
    // PCM keeps its own sample size; the other sub-formats have a fixed decoded size, equal to
    // that of their plain tags.
    default: return f.header.wBitsPerSample;
  }
}

std::string ExtensibleDetails(const WaveFormatRecord& f) {
  const char* kind = ", PCM";
  switch (SubFormatTag(f)) {
    case kWaveFormatIeeeFloat: kind = ", IEEE Float"; break;
    case kWaveFormatALaw: kind = ", A-Law"; break;
    case kWaveFormatMuLaw: kind = ", u-Law"; break;
    default: break;
  }
  return RateBitsChannels(f.header) + kind;
}

std::string MpegDetails(const WaveFormatRecord& f) {
  // The layer is in fwHeadLayer of the extra bytes: 1, 2 or 4 for layers 1 to 3.
  std::string layer;
  // The extra bytes must hold the field before it is read. With other values, or without the
  // field, the text begins with the bit rate.
  if (f.header.cbSize >= 2) {
    std::uint16_t headLayer = LoadLe16(f.extra.data());
    if (headLayer == 1) layer = "Layer 1, ";
    if (headLayer == 2) layer = "Layer 2, ";
  }
  return layer + BitRate(f.header) + ", " + Rate(f.header.nSamplesPerSec) + ", " + ChannelWord(f.header.nChannels);
}

// To add a format, add a row here: lookup, sizes and names all come from it. The lambdas capture
// nothing, which lets them convert to the plain function pointers of Codec.
const Codec kCodecs[] = {
    {CodecDriverId::PcmConverter, kWaveFormatPcm, "PCM",
     [](const WaveFormatRecord& f) { return HasBasics(f.header) && PcmBitsValid(f.header.wBitsPerSample); },
     [](const WaveFormatRecord& f) { return f.header.wBitsPerSample; }, WholeBlocks,
     [](const WaveFormatRecord& f) { return RateBitsChannels(f.header); }},
    {CodecDriverId::PcmConverter, kWaveFormatIeeeFloat, "IEEE Float",
     [](const WaveFormatRecord& f) { return HasBasics(f.header) && FloatBitsValid(f.header.wBitsPerSample); },
     [](const WaveFormatRecord&) -> std::uint16_t { return 32; }, WholeBlocks,
     [](const WaveFormatRecord& f) { return RateBitsChannels(f.header); }},
    {CodecDriverId::PcmConverter, kWaveFormatExtensible, "Extensible", ExtensibleDecodes, ExtensibleDecodedBits,
     WholeBlocks, ExtensibleDetails},
    {CodecDriverId::G711, kWaveFormatALaw, "CCITT A-Law",
     [](const WaveFormatRecord& f) { return HasBasics(f.header) && f.header.wBitsPerSample == 8; },
     [](const WaveFormatRecord&) -> std::uint16_t { return 16; },
     [](const WaveFormatRecord& f, std::uint64_t bytes) { return bytes / f.header.nChannels; },
     [](const WaveFormatRecord& f) { return RateBitsChannels(f.header); }},
    {CodecDriverId::G711, kWaveFormatMuLaw, "CCITT u-Law",
     [](const WaveFormatRecord& f) { return HasBasics(f.header) && f.header.wBitsPerSample == 8; },
     [](const WaveFormatRecord&) -> std::uint16_t { return 16; },
     [](const WaveFormatRecord& f, std::uint64_t bytes) { return bytes / f.header.nChannels; },
     [](const WaveFormatRecord& f) { return RateBitsChannels(f.header); }},
    {CodecDriverId::Adpcm, kWaveFormatAdpcm, "ADPCM",
     [](const WaveFormatRecord& f) {
       // The block must hold at least the headers of its channels, 14 bytes for stereo, or
       // AdpcmBlockSamples would give 0 for a whole block.
       return HasBasics(f.header) && f.header.wBitsPerSample == 4 && f.header.nChannels <= 2 &&
              f.header.nBlockAlign >= 7 * f.header.nChannels;
     },
     [](const WaveFormatRecord&) -> std::uint16_t { return 16; },
     [](const WaveFormatRecord& f, std::uint64_t bytes) { return BlockFrames(f, bytes, AdpcmBlockSamples); },
     [](const WaveFormatRecord& f) { return RateBitsChannels(f.header); }},
    {CodecDriverId::ImaAdpcm, kWaveFormatImaAdpcm, "IMA ADPCM",
     [](const WaveFormatRecord& f) {
       // The same rule with 4-byte headers: a stereo block needs 8 bytes, which hold one sample
       // per channel.
       return HasBasics(f.header) && f.header.wBitsPerSample == 4 && f.header.nBlockAlign >= 4 * f.header.nChannels;
     },
     [](const WaveFormatRecord&) -> std::uint16_t { return 16; },
     [](const WaveFormatRecord& f, std::uint64_t bytes) { return BlockFrames(f, bytes, ImaBlockSamples); },
     [](const WaveFormatRecord& f) { return RateBitsChannels(f.header); }},
    {CodecDriverId::Gsm610, kWaveFormatGsm610, "GSM 6.10",
     [](const WaveFormatRecord& f) {
       // The frame count below is fixed to mono blocks of 65 bytes, so other shapes must be
       // refused here. 1000 bytes hold 15 whole blocks and so 4800 frames.
       return HasBasics(f.header) && f.header.nChannels == 1 && f.header.nBlockAlign == 65;
     },
     [](const WaveFormatRecord&) -> std::uint16_t { return 16; },
     // Two 160-sample frames in every 65-byte block.
     [](const WaveFormatRecord&, std::uint64_t bytes) { return bytes / 65 * 320; },
     [](const WaveFormatRecord& f) { return Rate(f.header.nSamplesPerSec) + ", " + ChannelWord(f.header.nChannels); }},
    {CodecDriverId::MpegAudio, kWaveFormatMpeg, "MPEG Layer 1/2",
     [](const WaveFormatRecord& f) { return HasBasics(f.header) && f.header.nChannels <= 2; },
     [](const WaveFormatRecord&) -> std::uint16_t { return 16; },
     [](const WaveFormatRecord& f, std::uint64_t bytes) {
       // Divides by the byte rate, which decodes doesn't check. Open tests sizable first, so the
       // divisor isn't zero in an open conversion.
       return ScaleU64(bytes, f.header.nSamplesPerSec, f.header.nAvgBytesPerSec);
     },
     MpegDetails},
    {CodecDriverId::MpegLayer3, kWaveFormatMpegLayer3, "MPEG Layer-3",
     [](const WaveFormatRecord& f) { return HasBasics(f.header) && f.header.nChannels <= 2; },
     [](const WaveFormatRecord&) -> std::uint16_t { return 16; },
     [](const WaveFormatRecord& f, std::uint64_t bytes) {
       // Needs a byte rate of at least 1, as for layers 1 and 2.
       return ScaleU64(bytes, f.header.nSamplesPerSec, f.header.nAvgBytesPerSec);
     },
     [](const WaveFormatRecord& f) {
       return BitRate(f.header) + ", " + Rate(f.header.nSamplesPerSec) + ", " + ChannelWord(f.header.nChannels);
     }},
};

// Matches the tag alone, so a row found here may still refuse the format. The pointer leads into
// the static table and needs no release.
const Codec* CodecFor(std::uint16_t tag) {
  for (const Codec& codec : kCodecs) {
    if (codec.tag == tag) return &codec;
  }
  return nullptr;
}

// Adds the row's own test to the lookup; calculations that divide by header fields should start
// from this.
const Codec* DecodingCodec(const WaveFormatRecord& format) {
  const Codec* codec = CodecFor(format.header.wFormatTag);
  return codec && codec->decodes(format) ? codec : nullptr;
}

std::string Cut(std::string text, std::size_t limit) {
  // Resizing only when too long matters, as resize would otherwise pad a short text with null
  // characters.
  if (text.size() > limit) text.resize(limit);
  return text;
}

}  // namespace

WaveFormatRecord WaveFormatRecord::FromBytes(const std::uint8_t* bytes, std::size_t count) {
  WaveFormatRecord record;
  // Returns before the pointer is used, so an empty record may come with a null pointer.
  if (count == 0) return record;
  // A short record reads as zeros where its bytes are missing.
  std::uint8_t raw[kWaveFormatHeaderSize] = {};
  std::memcpy(raw, bytes, std::min(count, kWaveFormatHeaderSize));
  ByteCursor c(raw, sizeof raw);
  WaveFormatEx& h = record.header;
  h.wFormatTag = c.Le16();
  h.nChannels = c.Le16();
  h.nSamplesPerSec = c.Le32();
  h.nAvgBytesPerSec = c.Le32();
  h.nBlockAlign = c.Le16();
  h.wBitsPerSample = c.Le16();
  // Extra bytes exist only behind the full header; the comparison keeps the unsigned subtraction
  // from wrapping for short records.
  const std::size_t present = count > kWaveFormatHeaderSize ? count - kWaveFormatHeaderSize : 0;
  // The smallest of declared, present and storable wins. A 40-byte record declaring 30 extra bytes
  // has 22 of them, so cbSize becomes 22 and later reads of extra can rely on it.
  h.cbSize = static_cast<std::uint16_t>(std::min<std::size_t>({c.Le16(), present, kWaveFormatMaxExtra}));
  if (h.cbSize > 0) std::memcpy(record.extra.data(), bytes + kWaveFormatHeaderSize, h.cbSize);
  return record;
}

std::size_t WaveFormatRecord::FormatSize() const {
  // PCM is counted without its cbSize field, whatever that holds. An extensible record with 22
  // extra bytes counts 40.
  return header.wFormatTag == kWaveFormatPcm ? 16 : kWaveFormatHeaderSize + header.cbSize;
}

std::size_t MaxCodecFormatSize() {
  // MS ADPCM with its seven standard coefficient pairs: 18 + 32 bytes.
  return 50;
}

std::optional<WaveFormatEx> SuggestDecodedFormat(const WaveFormatRecord& format) {
  const Codec* codec = DecodingCodec(format);
  if (!codec) return std::nullopt;
  const WaveFormatEx& h = format.header;
  // PCM is passed on with its own block size and byte rate, not recalculated ones; just the extra
  // bytes are dropped.
  if (h.wFormatTag == kWaveFormatPcm) {
    WaveFormatEx same = h;
    same.cbSize = 0;
    return same;
  }
  const std::uint16_t bits = codec->decodedBits(format);
  // Bits are rounded up to whole bytes per sample, so 16-bit stereo gives 2 * 2 = 4 bytes per
  // frame.
  const std::uint64_t blockAlign = std::uint64_t{h.nChannels} * ((bits + 7u) / 8u);
  const std::uint64_t bytesPerSecond = blockAlign * h.nSamplesPerSec;
  // The results must fit the 16-bit and 32-bit header fields. 40000 channels of 16 bits would need
  // 80000 bytes per frame, so no format is offered instead of a truncated one.
  if (blockAlign == 0 || blockAlign > 0xFFFF || bytesPerSecond > 0xFFFFFFFFu) return std::nullopt;
  WaveFormatEx pcm;
  pcm.wFormatTag = kWaveFormatPcm;
  pcm.nChannels = h.nChannels;
  pcm.nSamplesPerSec = h.nSamplesPerSec;
  pcm.nAvgBytesPerSec = static_cast<std::uint32_t>(bytesPerSecond);
  pcm.nBlockAlign = static_cast<std::uint16_t>(blockAlign);
  pcm.wBitsPerSample = bits;
  pcm.cbSize = 0;
  return pcm;
}

std::optional<CodecConversion> CodecConversion::Open(const WaveFormatRecord& source,
                                                     const WaveFormatEx& destination) {
  const Codec* codec = DecodingCodec(source);
  // An MPEG format without a byte rate may still get a suggested PCM format, but no conversion, as
  // its size could not be estimated.
  if (!codec || !codec->sizable(source)) return std::nullopt;
  std::optional<WaveFormatEx> suggested = SuggestDecodedFormat(source);
  // The codecs convert to their own PCM form only.
  if (!suggested || destination.wFormatTag != kWaveFormatPcm || destination.nChannels != suggested->nChannels ||
      destination.nSamplesPerSec != suggested->nSamplesPerSec ||
      destination.wBitsPerSample != suggested->wBitsPerSample || destination.nBlockAlign != suggested->nBlockAlign ||
      destination.nBlockAlign == 0) {
    return std::nullopt;
  }
  // From here on the source passed its codec's tests and the destination's block size isn't zero,
  // which DestinationSize needs for its divisions.
  return CodecConversion(source, destination, codec->driver);
}

std::uint64_t CodecConversion::DestinationSize(std::uint64_t sourceBytes) const {
  const Codec* codec = CodecFor(source_.header.wFormatTag);
  if (!codec) return 0;
  // Frames are the link between both formats: 10240 bytes of IMA stereo in 1024-byte blocks give
  // 10 * 1017 = 10170 frames, and at 4 bytes each 40680 bytes of PCM.
  const std::uint64_t frames = codec->frames(source_, sourceBytes);
  const std::uint64_t align = destination_.nBlockAlign;
  // A product beyond 64 bits becomes the largest value rather than wrapping to a small size.
  return frames > std::numeric_limits<std::uint64_t>::max() / align ? std::numeric_limits<std::uint64_t>::max()
                                                                    : frames * align;
}

bool CodecConversion::SizeIsExact() const {
  const Codec* codec = CodecFor(source_.header.wFormatTag);
  return codec && !codec->estimated();
}

std::optional<std::string> CodecFormatTagName(CodecDriverId driver, std::uint16_t formatTag) {
  const Codec* codec = CodecFor(formatTag);
  // A known tag isn't enough: asking the G.711 driver for the PCM tag gives none.
  if (!codec || codec->driver != driver) return std::nullopt;
  return Cut(codec->name, kMaxFormatTagName);
}

std::optional<std::string> CodecFormatDetails(CodecDriverId driver, const WaveFormatRecord& format,
                                              std::size_t formatSize) {
  const Codec* codec = CodecFor(format.header.wFormatTag);
  // The size must match FormatSize exactly, so PCM described with 18 bytes is refused. Whether the
  // codec decodes the format isn't asked here.
  if (!codec || codec->driver != driver || formatSize != format.FormatSize() || format.header.nChannels == 0) {
    return std::nullopt;
  }
  return Cut(codec->details(format), kMaxFormatDetails);
}

}  // namespace audioinfo
