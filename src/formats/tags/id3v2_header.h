// The 10-byte header of an ID3v2 tag (versions 2.2, 2.3 and 2.4), and the
// tags stacked at the start of a file.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "platform/byte_source.h"
#include "platform/bytes.h"

namespace audioinfo {

inline constexpr std::size_t kId3v2HeaderSize = 10;

struct Id3v2Header {
  int majorVersion = 0;  // 2, 3 or 4
  int revision = 0;
  std::uint8_t flags = 0;
  std::int64_t bodySize = 0;  // what the size field says: the bytes after the header (the footer not counted)

  bool Unsynchronised() const { return (flags & 0x80) != 0; }
  // ID3v2.2 used this bit for a compressed tag that no one defined.
  bool Compressed() const { return majorVersion == 2 && (flags & 0x40) != 0; }
  bool HasExtendedHeader() const { return majorVersion >= 3 && (flags & 0x40) != 0; }
  bool HasFooter() const { return majorVersion == 4 && (flags & 0x10) != 0; }
  // The tag's bytes in the file: header, body and footer.
  std::int64_t TotalSize() const {
    return static_cast<std::int64_t>(kId3v2HeaderSize) + bodySize + (HasFooter() ? 10 : 0);
  }
};

// The header in 10 bytes, when they begin with "ID3", a major version of 2
// to 4 and a revision other than 0xFF. The size bytes are meant to be 7-bit
// digits; bytes above 0x7F are used whole, as they were always read here.
std::optional<Id3v2Header> ParseId3v2Header(ByteSpan bytes);

struct Id3v2Place {
  std::int64_t offset = 0;
  Id3v2Header header;
};

// The ID3v2 tags at the start of the source, one after the other (a file
// that some tagger stacked a new tag in front of holds several). A tag that
// claims more bytes than the file holds, or of an unknown version, ends the
// list and is noted.
std::vector<Id3v2Place> LocateId3v2Tags(const ByteSource& source, Diagnostics& diagnostics);

// One past the last byte of the tags at the start; 0 when there are none.
std::int64_t EndOfId3v2Tags(const std::vector<Id3v2Place>& tags);

}  // namespace audioinfo
