/*
 * Works on Ogg pages as raw bytes, without libogg's sync or stream layers. ParseOggPageHeader
 * measures a page from its header alone, while the CRC functions need the whole page in writable
 * memory because libogg computes the sum in place. FindOggPage joins the two: it tries each
 * capture pattern it meets until one parses, fits in the file and passes its CRC.
 */
#include "formats/ogg/ogg_page_scan.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/bytes.h"

namespace audioinfo {
namespace {

// libogg's own CRC of the page as it stands; leaves it in the CRC field.
std::uint32_t ComputeChecksum(std::uint8_t* bytes, std::size_t length) {
  // Byte 26 counts the lacing values that follow the fixed header, so a page with 2 of them has a
  // 29-byte header. What is left of length is taken as body, so length must be the exact page
  // length.
  long headerLength = static_cast<long>(kOggPageHeaderSize + bytes[26]);
  ogg_page page{};
  page.header = bytes;
  page.header_len = headerLength;
  page.body = bytes + headerLength;
  page.body_len = static_cast<long>(length) - headerLength;
  // libogg clears the CRC field before summing, so the old value has no influence on the result.
  ogg_page_checksum_set(&page);
  return LoadLe32(bytes + 22);
}

}  // namespace

int ParseOggPageHeader(const std::uint8_t* data, std::size_t available, OggPageInfo& page) {
  // Too few bytes gives -1 even when those present already differ from a page header.
  if (available < kOggPageHeaderSize) return -1;
  ByteCursor c(data, available);
  if (!c.Expect("OggS") || c.U8() != 0) return 0;
  const std::uint8_t flags = c.U8();
  c.Skip(8);  // granule position
  const std::uint32_t serial = c.Le32();
  const std::uint32_t sequence = c.Le32();
  c.Skip(4);  // CRC
  ByteSpan lacing = c.Take(c.U8());
  if (c.failed()) return -1;
  // Lacing values 255, 255 and 10 make a body of 520 bytes and a page of 27 + 3 + 520 = 550.
  // page.offset is left to the caller.
  std::uint32_t body = 0;
  for (std::uint8_t value : lacing) body += value;
  page.length = static_cast<std::uint32_t>(kOggPageHeaderSize + lacing.size()) + body;
  page.flags = flags;
  page.serial = serial;
  page.sequence = sequence;
  return 1;
}

bool OggPageChecksumValid(std::uint8_t* page, std::size_t length) {
  if (length < kOggPageHeaderSize || length < kOggPageHeaderSize + page[26]) return false;
  std::uint32_t stored = LoadLe32(page + 22);
  bool valid = ComputeChecksum(page, length) == stored;
  // The computation overwrote the CRC field; putting the stored value back leaves the caller's
  // page as it was, valid or not.
  StoreLe32(page + 22, stored);
  return valid;
}

void SealOggPage(std::uint8_t* page, std::size_t length) {
  StoreLe32(page + 22, 0);
  ComputeChecksum(page, length);
}

void RenumberOggPage(std::uint8_t* page, std::size_t length, std::uint32_t sequence) {
  std::uint32_t damage = LoadLe32(page + 22) ^ ComputeChecksum(page, length);
  StoreLe32(page + 18, sequence);
  StoreLe32(page + 22, ComputeChecksum(page, length) ^ damage);
}

bool FindOggPage(BufferedReader& reader, std::int64_t from, std::int64_t limit, OggPageInfo& page) {
  std::int64_t end = std::min(reader.Size(), from + limit);
  std::vector<std::uint8_t> chunk(std::size_t{64} << 10);
  std::vector<std::uint8_t> candidate(kOggMaxPageSize);
  for (std::int64_t start = from; start < end;) {
    reader.Seek(start);
    std::size_t n = reader.Read(chunk.data(), chunk.size());
    // No page fits in fewer than 27 bytes. The test also ensures that start advances by at least
    // 24 at the end of the loop.
    if (n < kOggPageHeaderSize) return false;
    for (std::size_t i = 0; i + 4 <= n && start + static_cast<std::int64_t>(i) < end; ++i) {
      if (std::memcmp(chunk.data() + i, "OggS", 4) != 0) continue;
      std::int64_t at = start + static_cast<std::int64_t>(i);
      // This moves the reader away from the chunk, which is why the outer loop seeks before each
      // read.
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

bool HoldsOggCapturePattern(const ByteSource& source, std::int64_t length) {
  constexpr std::size_t kChunk = 64 * 1024;
  constexpr std::string_view kCapture = "OggS";
  std::vector<char> buffer(kChunk + kCapture.size() - 1);
  std::size_t carried = 0;  // the last bytes of the previous chunk, a pattern may straddle them
  for (std::int64_t at = 0; at < length;) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, length - at));
    const std::int64_t got = source.ReadAt(at, buffer.data() + carried, want);
    if (got <= 0) return false;
    const std::string_view window(buffer.data(), carried + static_cast<std::size_t>(got));
    if (window.find(kCapture) != std::string_view::npos) return true;
    // With "Og" ending one chunk and "gS" starting the next, the carried bytes make the pattern
    // whole in the next window. Three are enough, since four would already have been searched.
    carried = std::min(window.size(), kCapture.size() - 1);
    std::copy(window.end() - static_cast<std::ptrdiff_t>(carried), window.end(), buffer.begin());
    at += got;
  }
  return false;
}

}  // namespace audioinfo
