// Walks the pages of an Ogg file by their headers alone, without checking
// every page's CRC or touching the packets, so audio pages can be copied as
// they are.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/buffered_reader.h"

namespace audioinfo {

inline constexpr std::size_t kOggPageHeaderSize = 27;
inline constexpr std::size_t kOggMaxPageSize = kOggPageHeaderSize + 255 + 255 * 255;

inline constexpr std::uint8_t kOggContinued = 0x01;
inline constexpr std::uint8_t kOggBeginOfStream = 0x02;
inline constexpr std::uint8_t kOggEndOfStream = 0x04;

struct OggPageInfo {
  std::int64_t offset = 0;
  std::uint32_t length = 0;  // header, segment table and body
  std::uint32_t headerLength = 0;
  std::uint32_t serial = 0;
  std::uint32_t sequence = 0;
  std::uint8_t flags = 0;
};

// The page whose header starts exactly at offset, when its header is well
// formed and the whole page lies inside the file.
bool ReadOggPageHeader(BufferedReader& reader, std::int64_t offset, OggPageInfo& page);

// Reads the whole page into bytes (resized to its length).
bool ReadOggPage(BufferedReader& reader, const OggPageInfo& page, std::vector<std::uint8_t>& bytes);

// True when the page's stored CRC matches its content.
bool OggPageChecksumValid(std::vector<std::uint8_t>& bytes);

// Finds the first page at or after from, within limit bytes, whose CRC is
// valid: how the sync layer steps over damaged data.
bool FindOggPage(BufferedReader& reader, std::int64_t from, std::int64_t limit, OggPageInfo& page);

// Gives a page a new sequence number and a new CRC. A page whose CRC was
// wrong keeps a wrong one, damaged in the same way, so repair is never faked.
void RenumberOggPage(std::vector<std::uint8_t>& bytes, std::uint32_t sequence);

}  // namespace audioinfo
