/*
 * Reads the header packets of a file's first Ogg stream through libogg and records the pages that
 * carried them. That record then serves the later questions: OggHeaderBytesOffset maps packet
 * bytes to file offsets, and OggStreamLastGranule starts its page walk where the headers end. Both
 * therefore need headers that ReadOggStreamHeaders filled successfully. Naming the codec is
 * separate and needs no more than the first bytes of a packet.
 */
#include "formats/ogg/ogg_stream_headers.h"

#include <array>
#include <cstring>

#include "formats/ogg/ogg_last_page.h"
#include "formats/ogg/ogg_page_scan.h"
#include "formats/ogg/ogg_page_sync.h"

namespace audioinfo {
namespace {

constexpr std::size_t kMaxHeaderPackets = 1024;

bool StartsWith(ByteSpan packet, std::string_view magic) {
  return packet.size() >= magic.size() && std::memcmp(packet.data(), magic.data(), magic.size()) == 0;
}

// Returns the text it notes, so a caller can refuse in one statement; an offset of -1 goes with
// refusals that have no page to point at.
std::string Refuse(Diagnostics& diagnostics, std::int64_t offset, std::string why) {
  diagnostics.Note("ogg-headers-unreadable", offset, why);
  return why;
}

// libogg's stream state, cleared on every path out.
class StreamState {
 public:
  explicit StreamState(int serial) { ready_ = ogg_stream_init(&state_, serial) == 0; }
  ~StreamState() {
    if (ready_) ogg_stream_clear(&state_);
  }
  StreamState(const StreamState&) = delete;
  StreamState& operator=(const StreamState&) = delete;
  bool ready() const { return ready_; }
  ogg_stream_state* get() { return &state_; }

 private:
  ogg_stream_state state_{};
  bool ready_ = false;
};

}  // namespace

std::string_view OggCodecOfFirstPacket(ByteSpan packet) {
  struct Magic {
    std::string_view bytes, name;
  };
  // Some literals are split because a hex escape takes in all hex digits after it: "\x7FFLAC"
  // unsplit would read the F as part of the number. FLAC is listed twice, for the packet with the
  // 0x7F prefix and for the bare marker.
  static constexpr Magic kMagics[] = {
      {"\x01vorbis", "Vorbis"}, {"OpusHead", "Opus"},   {"\x7F" "FLAC", "FLAC"},  {"fLaC", "FLAC"},
      {"Speex   ", "Speex"},    {"\x80theora", "Theora"}, {"fishead", "Skeleton"}, {"CELT    ", "CELT"},
      {"\x80" "daala", "Daala"}, {"PCM     ", "PCM"},     {"BBCD", "Dirac"},       {"\x80kate", "Kate"},
  };
  for (const Magic& magic : kMagics) {
    if (StartsWith(packet, magic.bytes)) return magic.name;
  }
  return {};
}

std::string OggCodecOfFile(const ByteSource& source) {
  // Room for the longest header and segment table plus 16 body bytes; the longest magic is 8.
  std::array<std::uint8_t, kOggPageHeaderSize + 255 + 16> bytes{};
  const std::int64_t got = source.ReadAt(0, bytes.data(), bytes.size());
  if (got < static_cast<std::int64_t>(kOggPageHeaderSize) || std::memcmp(bytes.data(), "OggS", 4) != 0) return {};
  // The body starts after the segment table: at byte 28 when the page has one segment. The page's
  // CRC is not checked here.
  const std::size_t body = kOggPageHeaderSize + bytes[26];
  if (static_cast<std::int64_t>(body) >= got) return {};
  return std::string(OggCodecOfFirstPacket(ByteSpan(bytes.data() + body, static_cast<std::size_t>(got) - body)));
}

// The headers must come in fresh: nothing is cleared, and the tests below rely on pages and
// packets starting empty. After a refusal they are left partly filled.
std::string ReadOggStreamHeaders(BufferedReader& reader, const HeaderCount& count, OggStreamHeaders& headers,
                                 Diagnostics& diagnostics) {
  OggPageSync sync(reader);
  ogg_page page{};
  std::int64_t offset = 0;
  // A single Feed is what limits the search to 8500 bytes: the first page must lie whole within
  // them. Bytes before it are skipped, and offset still counts them.
  if (!sync.Feed() || !sync.Take(page, offset) || !ogg_page_bos(&page)) {
    return Refuse(diagnostics, -1, "no Ogg stream begins within the first 8500 bytes");
  }
  headers.firstPageOffset = offset;
  headers.serial = static_cast<std::uint32_t>(ogg_page_serialno(&page));
  StreamState stream(ogg_page_serialno(&page));
  if (!stream.ready()) return Refuse(diagnostics, -1, "the stream's records can't be made");
  std::optional<std::size_t> wanted;
  std::int64_t bytes = 0;
  for (;;) {
    if (ogg_stream_pagein(stream.get(), &page) != 0) {
      return Refuse(diagnostics, offset, "a header page does not belong to the stream");
    }
    // headerEnd still marks the end of the previous page here, so this test must come before the
    // update below.
    if (!headers.pages.empty() && offset != headers.headerEnd) headers.pagesContiguous = false;
    headers.pages.push_back({offset, OggPageLength(page), static_cast<std::uint32_t>(ogg_page_pageno(&page)),
                             static_cast<std::int64_t>(page.body_len)});
    headers.headerEnd = offset + OggPageLength(page);
    headers.endedWithHeaders = ogg_page_eos(&page) != 0;
    bytes += OggPageLength(page);
    if (bytes > kMaxOggHeaderBytes) return Refuse(diagnostics, offset, "the header pages run past 64 MiB");
    ogg_packet packet{};
    int r;
    // Stopping at the wanted count leaves any packet data after the last header in the stream
    // state, where the audioOnHeaderPage test finds it. Until the first packet is out, the count
    // is unknown and one packet is let through.
    while ((!wanted || headers.packets.size() < *wanted) && (r = ogg_stream_packetout(stream.get(), &packet)) != 0) {
      if (r < 0) return Refuse(diagnostics, offset, "a gap among the header pages");
      // Copied because libogg's packet memory holds just until the next call on the stream.
      headers.packets.emplace_back(packet.packet, packet.packet + packet.bytes);
      if (!wanted) {
        // Asked once, of the first packet. A count of 0 is refused too, as is one above
        // kMaxHeaderPackets.
        wanted = count(headers.packets.front());
        if (!wanted || *wanted == 0 || *wanted > kMaxHeaderPackets) {
          return Refuse(diagnostics, offset, "the stream's first packet is not the codec's header");
        }
      }
    }
    if (headers.pages.size() == 1) {
      // Unreturned lacing values mean that a second packet begins on this page, even if it ends on
      // a later one.
      headers.firstPageAlone = headers.packets.size() == 1 && stream.get()->lacing_returned >= stream.get()->lacing_fill;
    }
    // Tested before the end-of-stream check, so a stream that closes on its last header page is
    // accepted, with endedWithHeaders set.
    if (wanted && headers.packets.size() == *wanted) break;
    if (headers.endedWithHeaders) return Refuse(diagnostics, offset, "the stream ends before its last header");
    if (!sync.Next(page, offset)) return Refuse(diagnostics, -1, "the file ends inside the headers");
    if (static_cast<std::uint32_t>(ogg_page_serialno(&page)) != headers.serial) {
      return Refuse(diagnostics, offset, "the headers are interleaved with another stream");
    }
  }
  // If the last header took 3 of the 5 lacing values held, 3 < 5 and the other two belong to data
  // after the headers.
  headers.audioOnHeaderPage = stream.get()->lacing_returned < stream.get()->lacing_fill;
  return {};
}

std::optional<std::int64_t> OggStreamLastGranule(BufferedReader& reader, const OggStreamHeaders& headers) {
  if (std::optional<std::int64_t> last = OggTailGranule(reader, headers.serial)) return last;
  // Another stream ends the file (a chain, a multiplex): the stream's own pages, walked by their headers.
  std::optional<std::int64_t> granule;
  std::int64_t at = headers.headerEnd;
  const std::int64_t size = reader.Size();
  std::array<std::uint8_t, kOggPageHeaderSize + 255> header{};
  while (at < size) {
    OggPageInfo page;
    const std::int64_t got = reader.ReadAt(at, header.data(), header.size());
    if (got <= 0 || ParseOggPageHeader(header.data(), static_cast<std::size_t>(got), page) != 1) {
      // Searching from at + 1 keeps a bad header from being found again. The walk gives up when no
      // valid page starts within the next 1 MiB.
      if (!FindOggPage(reader, at + 1, std::int64_t{1} << 20, page)) break;
      at = page.offset;
      continue;
    }
    if (page.serial == headers.serial) {
      // The granule position follows the 4-byte pattern, the version and the flags, hence offset
      // 6.
      const auto position = static_cast<std::int64_t>(LoadLe64(header.data() + 6));
      // A position of -1 marks a page on which no packet ends, so the last real one is kept.
      if (position != -1) granule = position;
      if (page.flags & kOggEndOfStream) break;
    }
    at += page.length;
  }
  return granule;
}

std::int64_t OggHeaderBytesOffset(const OggStreamHeaders& headers, std::size_t packet, std::uint64_t within,
                                  std::uint64_t length) {
  if (packet >= headers.packets.size() || within + length > headers.packets[packet].size()) return -1;
  // The header pages' bodies, one after the other, are the header packets
  // one after the other: the first page begins with the first packet.
  std::uint64_t at = within;
  for (std::size_t i = 0; i < packet; ++i) at += headers.packets[i].size();
  std::uint64_t bodiesBefore = 0;
  // Take packets of 19 and 500 bytes, each on its own page, with the file starting at the first.
  // Byte 8 of packet 1 gives at = 27, past the first body of 19. The second page starts at 47 and
  // is 529 long, so the result is 47 + 529 - 500 + 8 = 84.
  for (const OggHeaderPage& page : headers.pages) {
    const auto body = static_cast<std::uint64_t>(page.bodyLength);
    if (at < bodiesBefore + body) {
      if (at + length > bodiesBefore + body) return -1;  // runs on into the next page
      return page.offset + page.length - page.bodyLength + static_cast<std::int64_t>(at - bodiesBefore);
    }
    bodiesBefore += body;
  }
  return -1;
}

}  // namespace audioinfo
