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

// The top-level chunks of the RIFF at the start of a file: "id", or
// "LIST:form" for lists.
std::vector<std::string> RiffChunkIds(const Bytes& file);

// An AVI file: one LIST "strl" per stream, each "strh" of the type with
// dwLength (and dwScale, dwRate and dwSampleSize), and a "strf" when format
// is not empty; the "movi" list holds a data chunk of each of a stream's
// chunk sizes, and "idx1" an entry for each when the file is indexed.
struct AviStreamFixture {
  AviStreamFixture(std::string type_, std::uint32_t length_, Bytes format_, std::uint32_t scale_ = 0,
                   std::uint32_t rate_ = 0, std::uint32_t sampleSize_ = 0, std::vector<std::uint32_t> chunkSizes_ = {})
      : type(std::move(type_)), length(length_), format(std::move(format_)), scale(scale_), rate(rate_),
        sampleSize(sampleSize_), chunkSizes(std::move(chunkSizes_)) {}

  std::string type;  // "auds", "vids", ...
  std::uint32_t length = 0;
  Bytes format;
  std::uint32_t scale = 0;
  std::uint32_t rate = 0;
  std::uint32_t sampleSize = 0;
  std::vector<std::uint32_t> chunkSizes;
};
enum class AviIndex { Legacy, None };
// `afterHeader`: chunks between the header list and "movi" (LIST "INFO").
Bytes AviFile(const std::vector<AviStreamFixture>& streams, AviIndex index = AviIndex::Legacy,
              const std::vector<Bytes>& afterHeader = {});
// A RIFF "AVIX" part of an OpenDML file: a "movi" list of the streams' chunks.
Bytes AviExtension(const std::vector<AviStreamFixture>& streams);

}  // namespace audioinfo::test
