// Copies the pages of the first link that follow its headers, reading the
// input once through a large buffer and writing the same bytes on from it;
// pages of the stream are renumbered in place when the header's page count
// changed. Finds where the link ends: after its end-of-stream page, at the
// first page that begins another stream, or where no more pages can be
// found. A page of another stream inside the link means the file is
// multiplexed.
#pragma once

#include <cstdint>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "formats/ogg/ogg_headers.h"
#include "formats/ogg/ogg_output.h"
#include "formats/ogg/ogg_page_scan.h"
#include "platform/buffered_reader.h"

namespace audioinfo {

class FirstLinkCopier {
 public:
  static constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

  FirstLinkCopier(const ByteSource& input, BufferedReader& reader, OggOutputWriter& writer, Diagnostics& diagnostics)
      : input_(input), reader_(reader), writer_(writer), diagnostics_(diagnostics),
        buffer_(kChunkBytes + kOggMaxPageSize) {}

  // kOggRewriteDone with linkEnd set, or why not.
  int Copy(const CommentRewriteState& st, std::uint32_t shift, std::int64_t& linkEnd);

 private:
  std::uint8_t* PageAt(std::int64_t offset, OggPageInfo& page);
  bool SkipDamage();
  void FlushTo(std::int64_t offset);

  const ByteSource& input_;
  BufferedReader& reader_;
  OggOutputWriter& writer_;
  Diagnostics& diagnostics_;
  std::vector<std::uint8_t> buffer_;
  std::int64_t bufferStart_ = 0;
  std::size_t bufferLength_ = 0;
  std::int64_t position_ = 0;  // the next page
  std::int64_t run_ = 0;       // read but not yet written from here on
};

}  // namespace audioinfo
