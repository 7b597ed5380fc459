#include "formats/ogg/ogg_page_scan.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace audioinfo {
namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// libogg's own CRC of the page as it stands; leaves it in the CRC field.
std::uint32_t ComputeChecksum(std::uint8_t* bytes, std::size_t length) {
  long headerLength = static_cast<long>(kOggPageHeaderSize + bytes[26]);
  ogg_page page{};
  page.header = bytes;
  page.header_len = headerLength;
  page.body = bytes + headerLength;
  page.body_len = static_cast<long>(length) - headerLength;
  ogg_page_checksum_set(&page);
  return Le32(bytes + 22);
}

}  // namespace

int ParseOggPageHeader(const std::uint8_t* data, std::size_t available, OggPageInfo& page) {
  if (available < kOggPageHeaderSize) return -1;
  if (std::memcmp(data, "OggS", 4) != 0 || data[4] != 0) return 0;
  std::size_t segments = data[26];
  if (available < kOggPageHeaderSize + segments) return -1;
  std::uint32_t body = 0;
  for (std::size_t i = 0; i < segments; ++i) body += data[kOggPageHeaderSize + i];
  page.length = static_cast<std::uint32_t>(kOggPageHeaderSize + segments) + body;
  page.flags = data[5];
  page.serial = Le32(data + 14);
  page.sequence = Le32(data + 18);
  return 1;
}

bool OggPageChecksumValid(std::uint8_t* page, std::size_t length) {
  if (length < kOggPageHeaderSize || length < kOggPageHeaderSize + page[26]) return false;
  std::uint32_t stored = Le32(page + 22);
  bool valid = ComputeChecksum(page, length) == stored;
  PutLe32(page + 22, stored);
  return valid;
}

void RenumberOggPage(std::uint8_t* page, std::size_t length, std::uint32_t sequence) {
  std::uint32_t damage = Le32(page + 22) ^ ComputeChecksum(page, length);
  PutLe32(page + 18, sequence);
  PutLe32(page + 22, ComputeChecksum(page, length) ^ damage);
}

bool FindOggPage(BufferedReader& reader, std::int64_t from, std::int64_t limit, OggPageInfo& page) {
  std::int64_t end = std::min(reader.Size(), from + limit);
  std::vector<std::uint8_t> chunk(std::size_t{64} << 10);
  std::vector<std::uint8_t> candidate(kOggMaxPageSize);
  for (std::int64_t start = from; start < end;) {
    reader.Seek(start);
    std::size_t n = reader.Read(chunk.data(), chunk.size());
    if (n < kOggPageHeaderSize) return false;
    for (std::size_t i = 0; i + 4 <= n && start + static_cast<std::int64_t>(i) < end; ++i) {
      if (std::memcmp(chunk.data() + i, "OggS", 4) != 0) continue;
      std::int64_t at = start + static_cast<std::int64_t>(i);
      reader.Seek(at);
      std::size_t got = reader.Read(candidate.data(), candidate.size());
      OggPageInfo found;
      if (ParseOggPageHeader(candidate.data(), got, found) != 1 || found.length > got) continue;
      if (!OggPageChecksumValid(candidate.data(), found.length)) continue;
      found.offset = at;
      page = found;
      return true;
    }
    start += static_cast<std::int64_t>(n) - 3;  // a capture pattern may straddle chunks
  }
  return false;
}

}  // namespace audioinfo
