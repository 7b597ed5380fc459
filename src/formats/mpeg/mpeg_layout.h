// Where the parts of an MPEG audio file lie: the ID3v2 tags at its start,
// the APEv2 and ID3v1 tags at its end, and the audio between them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "formats/tags/id3v1.h"
#include "formats/tags/id3v2_header.h"
#include "platform/byte_source.h"

namespace audioinfo {

struct MpegLayout {
  std::int64_t fileSize = 0;
  std::vector<Id3v2Place> id3v2;  // stacked tags at the start, in file order
  std::optional<Id3v1Block> id3v1;
  std::int64_t apeStart = -1;     // the APEv2 tag before the end, -1 when none
  std::int64_t audioStart = 0;    // after the ID3v2 tags
  std::int64_t audioEnd = 0;      // before the APEv2 and ID3v1 tags

  std::int64_t id3v1Offset() const { return fileSize - static_cast<std::int64_t>(kId3v1Size); }
};

MpegLayout LocateMpegParts(const ByteSource& source, Diagnostics& diagnostics);

}  // namespace audioinfo
