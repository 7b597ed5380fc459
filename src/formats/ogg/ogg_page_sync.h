// libogg's sync layer fed from a byte source, keeping the file offset of
// each page it hands out.
#pragma once

#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>

#include "platform/buffered_reader.h"

namespace audioinfo {

class OggPageSync {
 public:
  // The sync layer is fed in chunks of this size; the first page must lie
  // in the first chunk.
  static constexpr std::size_t kChunk = 8500;

  explicit OggPageSync(BufferedReader& reader) : reader_(reader) { ogg_sync_init(&sync_); }
  ~OggPageSync() { ogg_sync_clear(&sync_); }
  OggPageSync(const OggPageSync&) = delete;
  OggPageSync& operator=(const OggPageSync&) = delete;

  // Reads one more chunk into the sync state; false at the end of the file.
  // At the end, once, it feeds zeros as long as the longest page instead: a
  // capture pattern in damaged bytes whose page would run past the end then
  // fails its checksum, and the pages behind it are found.
  bool Feed();
  // The next whole page of what was fed; bytes the sync layer skips as
  // garbage are passed over (and counted in skipped()).
  bool Take(ogg_page& page, std::int64_t& offset);
  // The next page, feeding as needed; false at the end of the file.
  bool Next(ogg_page& page, std::int64_t& offset);

  std::int64_t skipped() const { return skipped_; }
  // Every byte of the file was fed.
  bool AtEnd() const { return reader_.Tell() >= reader_.Size(); }

 private:
  BufferedReader& reader_;
  ogg_sync_state sync_{};
  std::int64_t consumed_ = 0;
  std::int64_t skipped_ = 0;
  bool endPassed_ = false;
};

inline std::int64_t OggPageLength(const ogg_page& page) { return page.header_len + page.body_len; }

}  // namespace audioinfo
