// WAVE and AVI fixtures: the metadata chunks of WAV files and the header
// lists of AVI files, laid out byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/riff_builder.h"

namespace audioinfo::test {

// LIST "INFO" of (id, text) sub-chunks, each text with its zero byte.
Bytes InfoList(const std::vector<std::pair<std::string, std::string>>& fields);
// "DISP" with clipboard format 1 and the zero-terminated title.
Bytes DispChunk(std::string_view title);
// "cue " with one record per position, identifiers 1 to n.
Bytes CueChunk(const std::vector<std::uint32_t>& positions);
// "labl" or "note": identifier and zero-terminated text.
Bytes CueTextChunk(std::string_view id, std::uint32_t cueId, std::string_view text);

struct LtxtFields {
  std::uint32_t cueId = 1;
  std::uint32_t length = 0;
  std::uint16_t country = 0;
  std::uint16_t language = 0;
  std::uint16_t dialect = 0;
  std::uint16_t codePage = 0;
};
// "ltxt" with the 24-byte header and, when given, the zero-terminated text.
Bytes LtxtChunk(const LtxtFields& fields, const std::string* text = nullptr);
Bytes AdtlList(const std::vector<Bytes>& chunks);

// "fmt " chunk of a format header with extra bytes (cbSize = extra.size()).
Bytes FormatChunk(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t bytesPerSecond,
                  std::uint16_t blockAlign, std::uint16_t bits, const Bytes& extra = {});

// An AVI file: one LIST "strl" per stream, each "strh" of the type with
// dwLength, and a "strf" when format is not empty.
struct AviStreamFixture {
  std::string type;  // "auds", "vids", ...
  std::uint32_t length = 0;
  Bytes format;
};
Bytes AviFile(const std::vector<AviStreamFixture>& streams);

}  // namespace audioinfo::test
