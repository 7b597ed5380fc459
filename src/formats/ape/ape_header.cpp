/*
 * Turns the first bytes of a Monkey's Audio stream into an ApeHeader and renders it as a line of
 * text. ReadApeStream steps over leading ID3v2 tags, reads one block there and hands it to
 * ParseApeHeader, which picks one of two layouts by the version and then applies one plausibility
 * check to both. The end tags are read last, because that call is given the offset where the
 * header ends.
 */
#include "formats/ape/ape_header.h"

#include <array>

#include "formats/tags/id3v2_header.h"

namespace audioinfo {
namespace {

constexpr std::uint16_t kFlag8Bit = 1, kFlag24Bit = 8;
// Versions before the descriptor cover every version since 3.80 at most.
constexpr std::uint16_t kOldestVersion = 3800;
constexpr std::uint16_t kNewestVersion = 3999;
// The header's first bytes held in one read: either form fits.
constexpr std::size_t kHeadBytes = 128;

// Frames of old files had a fixed size by version and level.
std::uint32_t OldBlocksPerFrame(std::uint16_t version, std::uint16_t level) {
  // The newest range must be tested first, since 3950 also meets the next condition. Version 3850
  // gives 73728 blocks at level 4000 but 9216 at level 3000.
  if (version >= 3950) return 73728 * 4;
  if (version >= 3900 || (version >= 3800 && level == 4000)) return 73728;
  return 9216;
}

// The cursor is a copy that already stands behind the marker and version, at byte 6, so the
// caller's position is unaffected.
std::optional<ApeHeader> ParseDescriptorForm(ByteCursor c, ApeHeader h) {
  c.Skip(2);  // padding
  const std::uint32_t descriptorBytes = c.Le32();
  const std::uint32_t headerBytes = c.Le32();
  c.Skip(8);  // the seek table's and the WAV header's bytes
  const std::uint32_t frameLow = c.Le32(), frameHigh = c.Le32();
  // The sizes are lower bounds, so a longer descriptor or header than the known fields is
  // accepted.
  if (c.failed() || descriptorBytes < kApeDescriptorSize || headerBytes < kApeHeaderSize) return std::nullopt;
  // The header is found by the declared size, which steps over descriptor fields not read here.
  c.Seek(descriptorBytes);
  h.compressionLevel = c.Le16();
  h.formatFlags = c.Le16();
  h.blocksPerFrame = c.Le32();
  h.finalFrameBlocks = c.Le32();
  h.totalFrames = c.Le32();
  h.bitsPerSample = c.Le16();
  h.channels = c.Le16();
  h.sampleRate = c.Le32();
  if (c.failed()) return std::nullopt;
  h.headerBytes = descriptorBytes + headerBytes;
  h.frameDataBytes = std::int64_t{frameHigh} << 32 | frameLow;
  return h;
}

std::optional<ApeHeader> ParseOldForm(ByteCursor c, ApeHeader h) {
  h.compressionLevel = c.Le16();
  h.formatFlags = c.Le16();
  h.channels = c.Le16();
  h.sampleRate = c.Le32();
  const std::uint32_t wavHeaderBytes = c.Le32();
  c.Skip(4);  // the WAV trailer's bytes
  h.totalFrames = c.Le32();
  h.finalFrameBlocks = c.Le32();
  if (c.failed()) return std::nullopt;
  // The old form has no sample size field: the flags give it, the 8-bit flag wins over the 24-bit
  // one, and neither means 16.
  h.bitsPerSample = (h.formatFlags & kFlag8Bit) != 0 ? 8 : (h.formatFlags & kFlag24Bit) != 0 ? 24 : 16;
  h.blocksPerFrame = OldBlocksPerFrame(h.version, h.compressionLevel);
  h.headerBytes = static_cast<std::uint32_t>(kApeOldHeaderSize) + wavHeaderBytes;
  return h;
}

bool Plausible(const ApeHeader& h) {
  // The final frame may not exceed a full one, but with no frames its size is ignored, as
  // TotalBlocks then returns 0 without using it.
  return h.channels >= 1 && h.channels <= 32 && h.sampleRate > 0 && h.sampleRate <= 1536000 &&
         h.bitsPerSample >= 8 && h.bitsPerSample <= 32 && h.blocksPerFrame > 0 &&
         (h.totalFrames == 0 || h.finalFrameBlocks <= h.blocksPerFrame);
}

}  // namespace

std::optional<ApeHeader> ParseApeHeader(ByteSpan bytes) {
  ByteCursor c(bytes);
  if (!c.Expect("MAC ")) return std::nullopt;
  ApeHeader h;
  h.version = c.Le16();
  if (h.version < kOldestVersion || h.version > kNewestVersion) return std::nullopt;
  std::optional<ApeHeader> parsed = h.version >= kApeDescriptorVersion ? ParseDescriptorForm(c, h) : ParseOldForm(c, h);
  if (!parsed || !Plausible(*parsed)) return std::nullopt;
  return parsed;
}

bool ReadApeStream(const ByteSource& source, ApeStreamInfo& info, Diagnostics& diagnostics) {
  // The start is stored before the header is checked, so it is set even when false is returned.
  info.audioStart = EndOfId3v2Tags(LocateId3v2Tags(source, diagnostics));
  std::array<std::uint8_t, kHeadBytes> head{};
  const std::int64_t got = source.ReadAt(info.audioStart, head.data(), head.size());
  std::optional<ApeHeader> header = got > 0 ? ParseApeHeader(ByteSpan(head.data(), static_cast<std::size_t>(got)))
                                            : std::nullopt;
  if (!header) {
    diagnostics.Note("no-ape-header", info.audioStart, "no Monkey's Audio header where the stream should begin");
    return false;
  }
  info.header = *header;
  // Widened to 64 bits before adding, so a large declared size can't wrap past the check against
  // the file size.
  const std::int64_t headerEnd = info.audioStart + std::int64_t{header->headerBytes};
  if (headerEnd > source.Size()) {
    diagnostics.Note("ape-header-cut", info.audioStart, "the Monkey's Audio header runs past the end of the file");
    return false;
  }
  info.tags = ReadEndTags(source, headerEnd, diagnostics);
  return true;
}

std::string ApeFormatString(const ApeHeader& h) {
  static constexpr std::array<const char*, 5> kLevels = {"fast", "normal", "high", "extra high", "insane"};
  // Version 3990 becomes 399 after the division by 10, then 9 and 9 behind the point: "3.99".
  // Taking the digits singly keeps the zero of 3800 as "3.80".
  std::string text = "Monkey's Audio " + std::to_string(h.version / 1000) + "." +
                     std::to_string(h.version / 10 % 100 / 10) + std::to_string(h.version / 10 % 10);
  // Level 4000 gives 4 and so the fourth name, "extra high"; a level such as 2500 gets no name.
  const unsigned level = h.compressionLevel / 1000u;
  if (h.compressionLevel % 1000 == 0 && level >= 1 && level <= kLevels.size()) {
    text += std::string(" (") + kLevels[level - 1] + ")";
  }
  text += "; " + std::to_string(h.sampleRate) + " Hz; " + std::to_string(h.bitsPerSample) + " bit; " +
          std::to_string(h.channels) + (h.channels == 1 ? " channel" : " channels");
  return text;
}

}  // namespace audioinfo
