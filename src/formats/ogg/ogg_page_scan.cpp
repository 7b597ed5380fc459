#include "formats/ogg/ogg_page_scan.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>

namespace audioinfo {
namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// libogg's own CRC, computed over the page as it stands (CRC field zeroed).
std::uint32_t ComputeChecksum(std::vector<std::uint8_t>& bytes) {
  std::uint32_t headerLength = kOggPageHeaderSize + bytes[26];
  ogg_page page{};
  page.header = bytes.data();
  page.header_len = headerLength;
  page.body = bytes.data() + headerLength;
  page.body_len = static_cast<long>(bytes.size() - headerLength);
  ogg_page_checksum_set(&page);
  return Le32(bytes.data() + 22);
}

}  // namespace

bool ReadOggPageHeader(BufferedReader& reader, std::int64_t offset, OggPageInfo& page) {
  std::uint8_t header[kOggPageHeaderSize + 255];
  reader.Seek(offset);
  if (reader.Read(header, kOggPageHeaderSize) != kOggPageHeaderSize) return false;
  if (std::memcmp(header, "OggS", 4) != 0 || header[4] != 0) return false;
  std::size_t segments = header[26];
  if (reader.Read(header + kOggPageHeaderSize, segments) != segments) return false;
  std::uint32_t body = 0;
  for (std::size_t i = 0; i < segments; ++i) body += header[kOggPageHeaderSize + i];
  page.offset = offset;
  page.headerLength = static_cast<std::uint32_t>(kOggPageHeaderSize + segments);
  page.length = page.headerLength + body;
  page.flags = header[5];
  page.serial = Le32(header + 14);
  page.sequence = Le32(header + 18);
  return offset + page.length <= reader.Size();
}

bool ReadOggPage(BufferedReader& reader, const OggPageInfo& page, std::vector<std::uint8_t>& bytes) {
  bytes.resize(page.length);
  reader.Seek(page.offset);
  return reader.Read(bytes.data(), bytes.size()) == bytes.size();
}

bool OggPageChecksumValid(std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < kOggPageHeaderSize) return false;
  std::uint32_t stored = Le32(bytes.data() + 22);
  bool valid = ComputeChecksum(bytes) == stored;
  PutLe32(bytes.data() + 22, stored);
  return valid;
}

bool FindOggPage(BufferedReader& reader, std::int64_t from, std::int64_t limit, OggPageInfo& page) {
  std::int64_t end = std::min(reader.Size(), from + limit);
  std::vector<std::uint8_t> chunk(std::size_t{64} << 10);
  std::vector<std::uint8_t> candidate;
  for (std::int64_t start = from; start < end;) {
    reader.Seek(start);
    std::size_t n = reader.Read(chunk.data(), chunk.size());
    if (n < 4) return false;
    for (std::size_t i = 0; i + 4 <= n && start + static_cast<std::int64_t>(i) < end; ++i) {
      if (std::memcmp(chunk.data() + i, "OggS", 4) != 0) continue;
      OggPageInfo found;
      if (!ReadOggPageHeader(reader, start + static_cast<std::int64_t>(i), found)) continue;
      if (!ReadOggPage(reader, found, candidate) || !OggPageChecksumValid(candidate)) continue;
      page = found;
      return true;
    }
    start += static_cast<std::int64_t>(n) - 3;  // a capture pattern may straddle chunks
  }
  return false;
}

void RenumberOggPage(std::vector<std::uint8_t>& bytes, std::uint32_t sequence) {
  std::uint32_t stored = Le32(bytes.data() + 22);
  std::uint32_t damage = stored ^ ComputeChecksum(bytes);
  PutLe32(bytes.data() + 18, sequence);
  PutLe32(bytes.data() + 22, ComputeChecksum(bytes) ^ damage);
}

}  // namespace audioinfo
