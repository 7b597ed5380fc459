// Where an APEv2 tag lies at the end of a file: before an ID3v1 tag when the
// file has both, with or without its 32-byte header. Readers of MPEG and
// Musepack streams use it to keep out of the tag; the APEv2 reader and
// writer use it to find the tag they work on.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/byte_source.h"

namespace audioinfo {

inline constexpr std::int64_t kApeFooterSize = 32;

struct ApeTagPlace {
  std::int64_t start = 0;      // the header when there is one, else the first item
  std::int64_t itemsStart = 0; // the first item
  std::int64_t footer = 0;     // the footer's first byte
  std::int64_t end = 0;        // one past the footer
  std::uint32_t version = 0;   // 1000 or 2000
  std::uint32_t itemCount = 0;
  std::uint32_t flags = 0;     // the footer's flags
  bool hasHeader = false;
};

// The APEv2 (or APEv1) tag whose footer ends at `end` (the file's length, or
// the start of an ID3v1 tag), when its declared size lies within the bytes
// before `end`; none otherwise.
std::optional<ApeTagPlace> LocateApeTagEndingAt(const ByteSource& source, std::int64_t end);

// The tag at the end of the file or right before its ID3v1 tag.
std::optional<ApeTagPlace> LocateApeTag(const ByteSource& source);

}  // namespace audioinfo
