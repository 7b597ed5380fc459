/*
 * Finds the ID3v2 tags at the start of a file by reading a 10-byte header, jumping over the whole
 * tag and trying again there. LocateId3v2Tags makes the walk and ParseId3v2Header judges each
 * header. EndOfId3v2Tags turns the list into the offset just past it.
 */
#include "formats/tags/id3v2_header.h"

#include <array>
#include <string>

namespace audioinfo {
namespace {

// More than anyone stacks; a bound on what a file can make us read.
constexpr std::size_t kMaxStackedTags = 16;

}  // namespace

std::optional<Id3v2Header> ParseId3v2Header(ByteSpan bytes) {
  if (bytes.size() < kId3v2HeaderSize || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3') return std::nullopt;
  Id3v2Header header;
  header.majorVersion = bytes[3];
  header.revision = bytes[4];
  header.flags = bytes[5];
  if (header.majorVersion < 2 || header.majorVersion > 4 || header.revision == 0xFF) return std::nullopt;
  const std::int64_t b6 = bytes[6], b7 = bytes[7], b8 = bytes[8], b9 = bytes[9];
  // Each byte is a base-128 digit, highest first: 0, 0, 2, 1 gives 2 * 128 + 1 = 257.
  header.bodySize = ((b6 * 128 + b7) * 128 + b8) * 128 + b9;
  return header;
}

std::vector<Id3v2Place> LocateId3v2Tags(const ByteSource& source, Diagnostics& diagnostics) {
  std::vector<Id3v2Place> tags;
  const std::int64_t size = source.Size();
  std::int64_t at = 0;
  while (tags.size() < kMaxStackedTags) {
    std::array<std::uint8_t, kId3v2HeaderSize> bytes{};
    if (at + static_cast<std::int64_t>(bytes.size()) > size ||
        source.ReadAt(at, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size())) {
      break;
    }
    // Tested ahead of the parser so that ordinary data ends the walk without a note; a parse that
    // fails below is then down to the version or revision.
    if (bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3') break;
    std::optional<Id3v2Header> header = ParseId3v2Header(bytes);
    if (!header) {
      diagnostics.Note("id3v2-tag-not-read", at, [&] {
        return "ID3v2." + std::to_string(bytes[3]) + " tag not read: its version is unknown";
      });
      break;
    }
    // A tag that ends exactly at the end of the file is kept, so each listed tag lies within the
    // source's size.
    if (at + header->TotalSize() > size) {
      diagnostics.Note("id3v2-tag-not-read", at, [&] {
        return "ID3v2." + std::to_string(header->majorVersion) + " tag not read: it claims " +
               std::to_string(header->TotalSize()) + " bytes, more than the file holds";
      });
      break;
    }
    if (!tags.empty()) {
      diagnostics.Note("id3v2-stacked-tag", at, "another ID3v2 tag follows the first one");
    }
    tags.push_back({at, *header});
    at += header->TotalSize();
  }
  return tags;
}

// Tags are listed in file order, so the last one ends furthest along.
std::int64_t EndOfId3v2Tags(const std::vector<Id3v2Place>& tags) {
  return tags.empty() ? 0 : tags.back().offset + tags.back().header.TotalSize();
}

}  // namespace audioinfo
