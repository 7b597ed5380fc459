// Ogg pages read by their headers alone, without checking every page's CRC
// or touching the packets, so audio pages can be copied as they are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/buffered_reader.h"
#include "platform/byte_source.h"

namespace audioinfo {

inline constexpr std::size_t kOggPageHeaderSize = 27;
inline constexpr std::size_t kOggMaxPageSize = kOggPageHeaderSize + 255 + 255 * 255;

inline constexpr std::uint8_t kOggBeginOfStream = 0x02;
inline constexpr std::uint8_t kOggEndOfStream = 0x04;

struct OggPageInfo {
  std::int64_t offset = 0;
  std::uint32_t length = 0;  // header, segment table and body
  std::uint32_t serial = 0;
  std::uint32_t sequence = 0;
  std::uint8_t flags = 0;
};

// The page header at the start of data: 1 when well formed (page.length then
// tells how long the page is), 0 when it is not a page header, -1 when more
// than available bytes are needed to tell.
int ParseOggPageHeader(const std::uint8_t* data, std::size_t available, OggPageInfo& page);

// True when the page's stored CRC matches its content.
bool OggPageChecksumValid(std::uint8_t* page, std::size_t length);

// Gives a page built here its CRC.
void SealOggPage(std::uint8_t* page, std::size_t length);

// Gives a page a new sequence number and a new CRC. A page whose CRC was
// wrong keeps a wrong one, damaged in the same way, so repair is never faked.
void RenumberOggPage(std::uint8_t* page, std::size_t length, std::uint32_t sequence);

// The first page at or after from, starting within limit bytes, that lies
// wholly inside the file and whose CRC is valid: how a reader steps over
// damaged bytes.
bool FindOggPage(BufferedReader& reader, std::int64_t from, std::int64_t limit, OggPageInfo& page);

// Whether the first `length` bytes of the source hold an Ogg capture
// pattern ("OggS"): bytes before the first page that look like the start of
// a page. A save that keeps them can't keep readers from taking them for
// the stream once what follows them moves.
bool HoldsOggCapturePattern(const ByteSource& source, std::int64_t length);

}  // namespace audioinfo
