#include "formats/ogg/vorbis_quick_read.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/ogg/ogg_page_scan.h"
#include "formats/ogg/ogg_page_sync.h"
#include "formats/tags/vorbis_comments.h"
#include "platform/buffered_reader.h"
#include "platform/bytes.h"

namespace audioinfo {
namespace {

// vorbisfile looks for the last page within this many bytes of the end first.
constexpr std::int64_t kTailChunk = 65536;
constexpr std::size_t kReadWindow = std::size_t{64} << 10;

// libvorbis's records for the first link, cleared on every path out.
struct HeaderRecords {
  HeaderRecords() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~HeaderRecords() {
    if (streamReady) ogg_stream_clear(&stream);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  HeaderRecords(const HeaderRecords&) = delete;
  HeaderRecords& operator=(const HeaderRecords&) = delete;

  vorbis_info info{};
  vorbis_comment comment{};
  ogg_stream_state stream{};
  bool streamReady = false;
};

// The bits of a packet read from its end toward its start, as the setup
// header's last fields (the modes) can only be found that way.
class BackwardBits {
 public:
  explicit BackwardBits(const std::vector<unsigned char>& bytes) : bytes_(bytes), left_(bytes.size() * 8) {}
  std::size_t left() const { return left_; }
  // The next n bits toward the start, the first one read the most significant.
  std::uint32_t Read(unsigned n) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < n && left_ > 0; ++i) {
      --left_;
      value = value << 1 | ((bytes_[left_ / 8] >> (left_ % 8)) & 1u);
    }
    return value;
  }

 private:
  const std::vector<unsigned char>& bytes_;
  std::size_t left_;
};

// The block flag of each mode, from the end of the setup header: the
// framing bit, then each mode (mapping 8 bits, transform and window types
// 16 bits each, both 0, block flag) back to the 6-bit mode count that
// matches the modes found. The count matched last wins, as in decoders
// that read setup headers this way.
std::optional<std::vector<bool>> ModeBlockFlags(const std::vector<unsigned char>& setup) {
  constexpr std::size_t kModeBits = 41;
  if (setup.size() < 7 || setup[0] != 5 || std::memcmp(setup.data() + 1, "vorbis", 6) != 0) return std::nullopt;
  BackwardBits bits(setup);
  while (bits.left() > 7 * 8 && bits.Read(1) == 0) {
  }
  std::vector<bool> flags;  // last mode first
  std::size_t count = 0;
  while (bits.left() >= kModeBits + 6 + 7 * 8 && flags.size() < 64) {
    const std::uint32_t mapping = bits.Read(8);
    const std::uint32_t transform = bits.Read(16);
    const std::uint32_t window = bits.Read(16);
    if (mapping > 63 || transform != 0 || window != 0) break;
    flags.push_back(bits.Read(1) != 0);
    BackwardBits countBits = bits;
    if (countBits.Read(6) + 1 == flags.size()) count = flags.size();
  }
  if (count == 0) return std::nullopt;
  std::vector<bool> modes(flags.begin(), flags.begin() + static_cast<std::ptrdiff_t>(count));
  std::reverse(modes.begin(), modes.end());
  return modes;
}

// The block size of a packet as vorbis_packet_blocksize gives it; -1 for a
// packet that is not audio or names no mode.
long Blocksize(const ogg_packet& packet, const std::vector<bool>& modes, const long blocksizes[2]) {
  if (packet.bytes <= 0 || (packet.packet[0] & 1) != 0) return -1;
  int modebits = 0;
  for (std::size_t v = modes.size(); v > 1; v >>= 1) ++modebits;
  const std::size_t mode = (packet.packet[0] >> 1) & ((1u << modebits) - 1);
  if (mode >= modes.size()) return -1;
  return blocksizes[modes[mode] ? 1 : 0];
}

// The identification, comment and setup headers from the first pages: all
// of the one stream, one after another from the file's first byte.
bool ReadHeaders(OggPageSync& sync, HeaderRecords& records, std::vector<unsigned char>& setup,
                 std::vector<unsigned char>& identification) {
  ogg_page page{};
  std::int64_t offset = 0;
  if (!sync.Feed() || !sync.Take(page, offset) || offset != 0 || !ogg_page_bos(&page)) return false;
  if (ogg_stream_init(&records.stream, ogg_page_serialno(&page)) != 0) return false;
  records.streamReady = true;
  int taken = 0;
  for (;;) {
    if (ogg_stream_pagein(&records.stream, &page) != 0) return false;
    ogg_packet packet{};
    int r;
    while (taken < 3 && (r = ogg_stream_packetout(&records.stream, &packet)) != 0) {
      if (r < 0) return false;
      if (taken == 0) {
        if (!vorbis_synthesis_idheader(&packet)) return false;
        identification.assign(packet.packet, packet.packet + packet.bytes);
      }
      if (taken < 2 && vorbis_synthesis_headerin(&records.info, &records.comment, &packet) != 0) return false;
      if (taken == 2) setup.assign(packet.packet, packet.packet + packet.bytes);
      ++taken;
    }
    if (taken == 3) return true;
    if (ogg_page_eos(&page) || !sync.Next(page, offset) || sync.skipped() != 0 || ogg_page_bos(&page) ||
        ogg_page_serialno(&page) != records.stream.serialno) {
      return false;
    }
  }
}

// The PCM offset of the first audio page, as vorbisfile counts it: the
// page's granule position less the samples of the packets up to it.
std::optional<std::int64_t> InitialPcmOffset(OggPageSync& sync, HeaderRecords& records, const std::vector<bool>& modes,
                                             const long blocksizes[2]) {
  std::int64_t accumulated = 0;
  long lastblock = -1;
  for (;;) {
    ogg_page page{};
    std::int64_t offset = 0;
    if (!sync.Next(page, offset) || ogg_page_bos(&page) || ogg_page_serialno(&page) != records.stream.serialno) {
      return std::nullopt;
    }
    ogg_stream_pagein(&records.stream, &page);
    ogg_packet packet{};
    int r;
    while ((r = ogg_stream_packetout(&records.stream, &packet)) != 0) {
      if (r < 0) continue;
      const long thisblock = Blocksize(packet, modes, blocksizes);
      if (thisblock < 0) continue;
      if (lastblock != -1) accumulated += (lastblock + thisblock) >> 2;
      lastblock = thisblock;
    }
    if (ogg_page_granulepos(&page) != -1) return std::max<std::int64_t>(ogg_page_granulepos(&page) - accumulated, 0);
  }
}

std::string_view AsText(const std::vector<unsigned char>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The length a page header at `at` claims, as libogg's sync reads it (any
// version); none when the header itself runs past the bytes.
std::optional<std::size_t> ClaimedLength(const std::vector<unsigned char>& bytes, std::size_t at) {
  if (bytes.size() - at < kOggPageHeaderSize) return std::nullopt;
  const std::size_t segments = bytes[at + 26];
  if (bytes.size() - at < kOggPageHeaderSize + segments) return std::nullopt;
  std::size_t length = kOggPageHeaderSize + segments;
  for (std::size_t i = 0; i < segments; ++i) length += bytes[at + kOggPageHeaderSize + i];
  return length;
}

// The whole page at `at`, when one with a sound CRC starts there.
bool SoundPageAt(std::vector<unsigned char>& bytes, std::size_t at, std::size_t& length) {
  std::optional<std::size_t> claimed = ClaimedLength(bytes, at);
  if (!claimed || *claimed > bytes.size() - at || !OggPageChecksumValid(&bytes[at], *claimed)) return false;
  length = *claimed;
  return true;
}

// The last sound page that starts at or after `from`, looking from the end.
std::optional<std::size_t> LastSoundPage(std::vector<unsigned char>& bytes, std::size_t from) {
  const std::string_view text = AsText(bytes);
  std::size_t length = 0;
  for (std::size_t at = text.rfind("OggS"); at != std::string_view::npos && at >= from; at = text.rfind("OggS", at - 1)) {
    if (SoundPageAt(bytes, at, length)) return at;
    if (at == 0) break;
  }
  return std::nullopt;
}

// Whether reading pages on from before `at` could miss the page there: a
// sound page that runs past its start, or a page cut off by the end of the
// file, where libogg's sync waits for bytes that never come. Only a page
// that starts less than the longest page before it can.
bool Covered(std::vector<unsigned char>& bytes, std::size_t at) {
  const std::string_view text = AsText(bytes);
  for (std::size_t other = text.find("OggS", at > kOggMaxPageSize ? at - kOggMaxPageSize : 0); other < at;
       other = text.find("OggS", other + 1)) {
    std::optional<std::size_t> claimed = ClaimedLength(bytes, other);
    if (!claimed || other + *claimed > bytes.size()) return true;
    std::size_t length = 0;
    if (other + *claimed > at && SoundPageAt(bytes, other, length)) return true;
  }
  return false;
}

}  // namespace

// The granule position of the file's last page, when that page is of the
// stream; none otherwise (another link follows, no page is found in the
// last 64 KiB, or a sound page covers its start, where reading on from an
// earlier page would end elsewhere: vorbisfile then decides).
std::optional<std::int64_t> LastGranule(const BufferedReader& source, int serial) {
  const std::int64_t size = source.Size();
  if (size <= 0) return std::nullopt;
  const std::int64_t begin = std::max<std::int64_t>(0, size - kTailChunk - static_cast<std::int64_t>(kOggMaxPageSize));
  std::vector<unsigned char> tail(static_cast<std::size_t>(size - begin));
  if (tail.empty() || source.ReadAt(begin, tail.data(), tail.size()) != static_cast<std::int64_t>(tail.size())) {
    return std::nullopt;
  }
  const auto windowStart = static_cast<std::size_t>(std::max<std::int64_t>(0, size - kTailChunk) - begin);
  std::optional<std::size_t> at = LastSoundPage(tail, windowStart);
  if (!at || Covered(tail, *at) || static_cast<int>(LoadLe32(&tail[*at + 14])) != serial) return std::nullopt;
  return static_cast<std::int64_t>(LoadLe64(&tail[*at + 6]));
}

bool ReadVorbisQuickly(const ByteSource& source, AudioState& state, VorbisQuickProperties& properties) {
  BufferedReader reader(source, kReadWindow);
  OggPageSync sync(reader);
  HeaderRecords records;
  std::vector<unsigned char> setup, identification;
  if (!ReadHeaders(sync, records, setup, identification) || identification.size() < 29) return false;
  std::optional<std::vector<bool>> modes = ModeBlockFlags(setup);
  if (!modes) return false;
  const long blocksizes[2] = {1L << (identification[28] & 0x0F), 1L << (identification[28] >> 4)};
  std::optional<std::int64_t> pcmOffset = InitialPcmOffset(sync, records, *modes, blocksizes);
  if (!pcmOffset) return false;
  // A small file's end is already in the reader's window: it is not read again.
  std::optional<std::int64_t> endGranule = LastGranule(reader, records.stream.serialno);
  if (!endGranule || source.ioError() != 0) return false;

  properties.rate = records.info.rate;
  properties.channels = records.info.channels;
  properties.bitrateNominal = records.info.bitrate_nominal;
  properties.totalSamples = std::max<std::int64_t>(std::max<std::int64_t>(*endGranule, 0) - *pcmOffset, 0);
  std::vector<std::string_view> entries;
  for (int i = 0; i < records.comment.comments; ++i) {
    const int length = records.comment.comment_lengths[i];
    entries.emplace_back(records.comment.user_comments[i], length > 0 ? static_cast<std::size_t>(length) : 0);
  }
  ReadVorbisCommentFields(entries, state);
  return true;
}

}  // namespace audioinfo
