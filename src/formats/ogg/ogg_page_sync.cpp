/*
 * Next takes pages until the sync layer runs dry, then feeds it another chunk; offsets are a
 * running count of the bytes used up, so they match the file if the reader starts at 0.
 */
#include "formats/ogg/ogg_page_sync.h"

namespace audioinfo {

bool OggPageSync::Feed() {
  char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(kChunk));
  if (buffer == nullptr) return false;
  std::size_t n = reader_.Read(buffer, kChunk);
  if (n == 0) return false;
  ogg_sync_wrote(&sync_, static_cast<long>(n));
  return true;
}

bool OggPageSync::Take(ogg_page& page, std::int64_t& offset) {
  for (;;) {
    long r = ogg_sync_pageseek(&sync_, &page);
    if (r == 0) return false;
    if (r < 0) {
      // 100 garbage bytes before a 4000-byte page give -100, then 4000: the page's offset is 100.
      consumed_ += -r;
      skipped_ += -r;
      continue;
    }
    offset = consumed_;
    consumed_ += r;
    return true;
  }
}

bool OggPageSync::Next(ogg_page& page, std::int64_t& offset) {
  while (!Take(page, offset)) {
    if (!Feed()) return false;
  }
  return true;
}

}  // namespace audioinfo
