/*
 * Walks the packets at the front of a version 8 Musepack stream and decodes the few that describe
 * it. ReadSv8Stream reads a packet's key and size through ParseSv8PacketHeader, passes "SH", "RG"
 * and "EI" payloads to their parsers, and steps on by the packet's size until audio begins, a
 * limit is reached or something doesn't parse. What was gathered up to that point stays in the
 * Sv8StreamInfo, and success depends on the stream header alone.
 */
#include "formats/mpc/mpc_sv8.h"

#include <array>
#include <string>
#include <vector>

namespace audioinfo {
namespace {

// A three-bit index picks the entry; the zeros make AcceptMpcStream refuse the stream.
constexpr std::int32_t kFrequencies[8] = {44100, 48000, 37800, 32000, 0, 0, 0, 0};
// The packets before the audio are a few bytes each: more than this is no stream.
constexpr std::int64_t kMaxHeaderPacket = 4096;
constexpr int kMaxPacketsBeforeAudio = 64;
// Nine bytes carry 63 bits, so the shifts never push bits out of the 64-bit value.
constexpr std::size_t kMaxSizeBytes = 9;

// The sizes of the stream: seven bits a byte, most significant first, the
// top bit set on every byte but the last.
std::optional<std::uint64_t> ReadVariableSize(ByteCursor& c) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < kMaxSizeBytes; ++i) {
    const std::uint8_t byte = c.U8();
    if (c.failed()) return std::nullopt;
    // The bytes 0x81 0x05 read as 1 << 7 | 5 = 133.
    value = value << 7 | (byte & 0x7Fu);
    if ((byte & 0x80) == 0) return value;
  }
  return std::nullopt;
}

// The reflected CRC-32 that zlib also computes; the table is built once, on the first call.
std::uint32_t Crc32(ByteSpan bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

bool KeyIs(const Sv8Packet& packet, const char* key) { return packet.key[0] == key[0] && packet.key[1] == key[1]; }

}  // namespace

std::optional<Sv8Packet> ParseSv8PacketHeader(ByteCursor& cursor, std::int64_t baseOffset) {
  Sv8Packet packet;
  packet.offset = baseOffset + static_cast<std::int64_t>(cursor.position());
  const std::size_t start = cursor.position();
  packet.key[0] = static_cast<char>(cursor.U8());
  packet.key[1] = static_cast<char>(cursor.U8());
  for (char k : packet.key) {
    if (k < 'A' || k > 'Z') return std::nullopt;
  }
  std::optional<std::uint64_t> size = ReadVariableSize(cursor);
  if (!size || cursor.failed()) return std::nullopt;
  packet.headerSize = static_cast<std::int64_t>(cursor.position() - start);
  // The size counts the key and size bytes too: "SH" 0x0F is a 15-byte packet with a 12-byte
  // payload. A size below the header's own would make the payload length negative and could stall
  // the walk.
  if (*size < static_cast<std::uint64_t>(packet.headerSize) || *size > (std::uint64_t{1} << 62)) return std::nullopt;
  packet.size = static_cast<std::int64_t>(*size);
  return packet;
}

void ParseSv8StreamHeader(ByteSpan payload, Sv8StreamInfo& info) {
  ByteCursor c(payload);
  const std::uint32_t crc = c.Be32();
  // c.ok() comes first because subspan(4) on fewer than four bytes is undefined. A wrong CRC is
  // recorded and the fields are still read.
  info.headerCrcValid = c.ok() && Crc32(payload.subspan(4)) == crc;
  info.streamVersion = c.U8();
  const std::optional<std::uint64_t> samples = ReadVariableSize(c);
  const std::optional<std::uint64_t> silence = ReadVariableSize(c);
  const std::uint16_t bits = c.Be16();
  if (c.failed() || !samples || !silence) return;
  info.hasStreamHeader = true;
  info.samples = *samples;
  info.beginningSilence = *silence;
  // Bits 0x1B1B mean frequency entry 0 = 44,100 Hz, 27 + 1 = 28 bands, 1 + 1 = 2 channels,
  // mid/side on and 1 << 6 = 64 frames a block.
  info.frequency = kFrequencies[bits >> 13];
  info.maxBands = ((bits >> 8) & 0x1F) + 1;
  info.channels = ((bits >> 4) & 0x0F) + 1;
  info.midSide = ((bits >> 3) & 1) != 0;
  info.framesPerBlock = 1u << ((bits & 7) * 2);
}

void ParseSv8ReplayGain(ByteSpan payload, Sv8StreamInfo& info) {
  ByteCursor c(payload);
  c.Skip(1);  // version
  info.titleGain = static_cast<std::int16_t>(c.Be16());
  info.titlePeak = c.Be16();
  info.albumGain = static_cast<std::int16_t>(c.Be16());
  info.albumPeak = c.Be16();
  // The values above are stored even from a short payload; this flag says whether they count.
  info.hasReplayGain = c.ok();
}

void ParseSv8EncoderInfo(ByteSpan payload, Sv8StreamInfo& info) {
  ByteCursor c(payload);
  const std::uint8_t first = c.U8();
  const std::uint32_t major = c.U8(), minor = c.U8(), build = c.U8();
  if (c.failed()) return;
  info.hasEncoderInfo = true;
  // A first byte of 0xA1 gives profile 80, which is 10 in eighths, and pns on.
  info.profile = first >> 1;
  info.pns = (first & 1) != 0;
  info.encoderVersion = major << 16 | minor << 8 | build;
}

bool ReadSv8Stream(const ByteSource& source, std::int64_t start, std::int64_t end, Sv8StreamInfo& info,
                   Diagnostics& diagnostics) {
  info = Sv8StreamInfo{};
  std::int64_t at = start;
  std::vector<std::uint8_t> bytes;
  for (int n = 0; n < kMaxPacketsBeforeAudio && at < end; ++n) {
    std::uint8_t head[2 + kMaxSizeBytes] = {};
    const std::int64_t got = source.ReadAt(at, head, static_cast<std::size_t>(std::min<std::int64_t>(sizeof head, end - at)));
    if (got <= 0) break;
    ByteCursor headCursor(head, static_cast<std::size_t>(got));
    std::optional<Sv8Packet> packet = ParseSv8PacketHeader(headCursor, at);
    if (!packet) {
      diagnostics.Note("mpc-packet-damaged", at, "no Musepack packet header where one should begin");
      break;
    }
    if (packet->size > end - at) {
      diagnostics.Note("mpc-packet-overrun", at, [&] {
        return "the Musepack packet " + std::string(packet->key, 2) + " claims " + std::to_string(packet->size) +
               " bytes, more than the file holds";
      });
      break;
    }
    if (KeyIs(*packet, "AP") || KeyIs(*packet, "SE")) break;
    const bool wanted = KeyIs(*packet, "SH") || KeyIs(*packet, "RG") || KeyIs(*packet, "EI");
    // A larger packet is stepped over unread, so a claimed size can't force a big buffer.
    if (wanted && packet->size <= kMaxHeaderPacket) {
      bytes.resize(static_cast<std::size_t>(packet->size - packet->headerSize));
      if (!bytes.empty() &&
          source.ReadAt(at + packet->headerSize, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size())) {
        break;
      }
      // The first complete stream header is kept, while a later "RG" overwrites an earlier one.
      if (KeyIs(*packet, "SH") && !info.hasStreamHeader) {
        ParseSv8StreamHeader(bytes, info);
        if (info.hasStreamHeader && !info.headerCrcValid) {
          diagnostics.Note("mpc-header-crc", at, "the Musepack stream header's CRC does not match its bytes");
        }
      } else if (KeyIs(*packet, "RG")) {
        ParseSv8ReplayGain(bytes, info);
      } else if (KeyIs(*packet, "EI")) {
        ParseSv8EncoderInfo(bytes, info);
      }
    }
    at += packet->size;
  }
  if (!info.hasStreamHeader) {
    diagnostics.Note("mpc-no-stream-header", start, "the Musepack SV8 stream has no stream header");
  }
  // True even when the walk broke off at a damaged packet after the stream header.
  return info.hasStreamHeader;
}

}  // namespace audioinfo
