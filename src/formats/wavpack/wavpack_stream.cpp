/*
 * Turns the start of a WavPack file into the figures the object reports. ReadWavPackStream skips
 * leading ID3v2 tags, parses the first block header, lets the metadata sub-blocks override the
 * header's rate and channels, and then finds the end tags. The sample count comes last, because a
 * stream without a usable total is walked block by block up to where those tags start.
 * WavPackFormatString only words a result that is already filled in.
 */
#include "formats/wavpack/wavpack_stream.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "formats/tags/id3v2_header.h"

namespace audioinfo {
namespace {

// RateIndex gives 0 to 15 and the table has 15 entries, so index 15 finds no rate here and leaves
// it to the sample rate sub-block.
constexpr std::array<std::int32_t, 15> kRates = {6000,  8000,  9600,  11025, 12000, 16000, 22050, 24000,
                                                 32000, 44100, 48000, 64000, 88200, 96000, 192000};
constexpr std::uint8_t kIdChannelInfo = 0x0D, kIdSampleRate = 0x27;
// An id byte holds the function in its low six bits; 0x40 says the last byte of the data is
// filler, 0x80 that the size takes three bytes instead of one.
constexpr std::uint8_t kIdUnique = 0x3F, kIdOddSize = 0x40, kIdLarge = 0x80;
// The bytes of a block's start that its metadata sub-blocks are looked for in.
constexpr std::size_t kMetadataBytes = 4096;
// A length walk of a stream that names no total stops after this many blocks.
constexpr std::int64_t kMaxWalkedBlocks = std::int64_t{1} << 22;

// The metadata sub-blocks of a block's body that the properties come from:
// the channel count and a rate the table lacks.
void ReadSubBlocks(ByteSpan body, WavPackStreamInfo& info) {
  ByteCursor c(body);
  while (c.left() >= 2) {
    const std::uint8_t id = c.U8();
    std::size_t words = c.U8();
    if ((id & kIdLarge) != 0) words |= std::size_t{c.U8()} << 8 | std::size_t{c.U8()} << 16;
    std::size_t bytes = words * 2;
    ByteCursor sub = c.Child(bytes);
    // A sub-block that runs past the body ends the walk and keeps what was found so far. This is
    // normal when the audio data reaches beyond the part of the block that was read.
    if (c.failed()) return;
    // Sizes count 16-bit words, so a 3-byte rate is stored as 2 words with the odd flag: 4 bytes
    // less 1. The child cursor was cut at the full 4 bytes, which keeps the walk aligned on the
    // next sub-block.
    if ((id & kIdOddSize) != 0 && bytes > 0) --bytes;
    ByteSpan data = sub.Take(bytes);
    const std::uint8_t function = id & kIdUnique;
    if (function == kIdChannelInfo && !data.empty() && data[0] != 0) info.channels = data[0];
    if (function == kIdSampleRate && data.size() >= 3) {
      // The bytes are little-endian: 00 EE 02 gives 0x02EE00, 192000 Hz. The mask on a fourth byte
      // keeps the sign bit clear.
      info.frequency = static_cast<std::int32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                                 (data.size() >= 4 ? (data[3] & 0x7F) << 24 : 0));
    }
  }
}

std::optional<WavPackBlockHeader> HeaderAt(const ByteSource& source, std::int64_t at) {
  std::array<std::uint8_t, kWavPackHeaderSize> bytes{};
  // A read cut short by the end of the file counts as no header, which also ends WalkedSamples.
  if (source.ReadAt(at, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size())) return std::nullopt;
  return ParseWavPackBlockHeader(bytes);
}

// The samples of a stream whose first block names no total: one past the
// last sample of its last whole block.
std::int64_t WalkedSamples(const ByteSource& source, std::int64_t at, std::int64_t end) {
  std::int64_t samples = 0;
  for (std::int64_t n = 0; n < kMaxWalkedBlocks && at + static_cast<std::int64_t>(kWavPackHeaderSize) <= end; ++n) {
    std::optional<WavPackBlockHeader> block = HeaderAt(source, at);
    if (!block) break;
    // The furthest end is kept instead of a sum, because several blocks can cover the same
    // samples: two blocks at index 44100 with 22050 samples each both end at 66150.
    if (block->blockSamples > 0) samples = std::max(samples, block->blockIndex + block->blockSamples);
    // blockSize leaves out the block's first 8 bytes. The parser refuses sizes below 24, so each
    // step is at least 32 bytes and the walk can't stand still.
    at += std::int64_t{block->blockSize} + 8;
  }
  return samples;
}

}  // namespace

std::optional<WavPackBlockHeader> ParseWavPackBlockHeader(ByteSpan bytes) {
  ByteCursor c(bytes);
  if (!c.Expect("wvpk")) return std::nullopt;
  WavPackBlockHeader h;
  h.blockSize = c.Le32();
  h.version = c.Le16();
  const std::uint8_t indexHigh = c.U8(), totalHigh = c.U8();
  const std::uint32_t totalLow = c.Le32(), indexLow = c.Le32();
  h.blockSamples = c.Le32();
  h.flags = c.Le32();
  c.Skip(4);  // the CRC
  // The smallest size is 24, a block that is only its 32-byte header. One check of the cursor
  // after all the fields covers a short input.
  if (c.failed() || h.blockSize < kWavPackHeaderSize - 8 || h.blockSize > kWavPackMaxBlock) return std::nullopt;
  if (h.version < 0x402 || h.version > 0x410) return std::nullopt;
  // A low word of all ones means the total is unknown and leaves -1. Otherwise the high byte
  // extends it to 40 bits: high 1 and low 0 make 4294967296 samples.
  if (totalLow != 0xFFFFFFFFu) h.totalSamples = std::int64_t{totalHigh} << 32 | totalLow;
  h.blockIndex = std::int64_t{indexHigh} << 32 | indexLow;
  return h;
}

bool ReadWavPackStream(const ByteSource& source, WavPackStreamInfo& info, Diagnostics& diagnostics) {
  const std::int64_t length = source.Size();
  info.audioStart = EndOfId3v2Tags(LocateId3v2Tags(source, diagnostics));
  std::optional<WavPackBlockHeader> first = HeaderAt(source, info.audioStart);
  if (!first) {
    diagnostics.Note("no-wavpack-block", info.audioStart, "no WavPack block header where the stream should begin");
    return false;
  }
  info.first = *first;
  const std::int64_t blockEnd = info.audioStart + std::int64_t{first->blockSize} + 8;
  if (blockEnd > length) {
    diagnostics.Note("wavpack-block-cut", info.audioStart, "the first WavPack block runs past the end of the file");
    return false;
  }
  // The metadata sub-blocks come before the audio bits: the block's first
  // bytes hold them, and the bulk of the block is not read.
  std::vector<std::uint8_t> body(std::min<std::size_t>(first->blockSize + 8 - kWavPackHeaderSize, kMetadataBytes));
  const auto bodyAt = info.audioStart + static_cast<std::int64_t>(kWavPackHeaderSize);
  if (source.ReadAt(bodyAt, body.data(), body.size()) != static_cast<std::int64_t>(body.size())) return false;
  const int rateIndex = first->RateIndex();
  info.frequency = rateIndex < static_cast<int>(kRates.size()) ? kRates[static_cast<std::size_t>(rateIndex)] : 0;
  // The flags can only say one or two channels; ReadSubBlocks must run after this so that a stored
  // count or rate replaces these defaults.
  info.channels = first->Mono() ? 1 : 2;
  ReadSubBlocks(body, info);
  if (info.frequency <= 0) {
    diagnostics.Note("wavpack-no-rate", info.audioStart, "the WavPack stream names no sample rate");
    return false;
  }
  // The shift is the number of unused bits in the stored bytes: 3 bytes with a shift of 4 are
  // 20-bit samples.
  info.bitsPerSample = first->FloatData() ? 32 : first->BytesPerSample() * 8 - first->Shift();
  info.lossy = first->Hybrid();
  info.tags = ReadEndTags(source, blockEnd, diagnostics);
  // The stored total is used only when it is known and the first block begins at sample 0. The
  // walk needs info.tags.start as its end, so the tags have to be read before this.
  info.samples = first->totalSamples >= 0 && first->blockIndex == 0
                     ? first->totalSamples
                     : WalkedSamples(source, info.audioStart, info.tags.start);
  return true;
}

std::string WavPackFormatString(const WavPackStreamInfo& info) {
  char version[16];
  // The version is shown in hex digits, so 0x410 reads "4.10" and 0x402 reads "4.02".
  std::snprintf(version, sizeof version, "%u.%02x", static_cast<unsigned>(info.first.version >> 8), static_cast<unsigned>(info.first.version & 0xFF));
  std::string text = std::string("WavPack ") + version;
  text += info.lossy ? " hybrid" : " lossless";
  if (info.first.FloatData()) text += " float";
  if (info.first.Dsd()) text += " DSD";
  text += "; " + std::to_string(info.frequency) + " Hz; " + std::to_string(info.bitsPerSample) + " bit; " +
          std::to_string(info.channels) + (info.channels == 1 ? " channel" : " channels");
  return text;
}

}  // namespace audioinfo
