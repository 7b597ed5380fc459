#include "formats/ogg/ogg_page_sync.h"

#include <algorithm>
#include <cstring>

namespace audioinfo {

namespace {

// Header, a full segment table and 255 segments of 255 bytes.
constexpr std::size_t kLongestPage = 27 + 255 + 255 * 255;

}  // namespace

bool OggPageSync::Feed() {
  // Room for a chunk only: the sync layer's buffer grows no larger than the pages need.
  char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(kChunk));
  if (buffer == nullptr) return false;
  std::size_t n = reader_.Read(buffer, kChunk);
  if (n == 0) {
    if (endPassed_) return false;
    endPassed_ = true;
    buffer = ogg_sync_buffer(&sync_, static_cast<long>(kLongestPage));
    if (buffer == nullptr) return false;
    std::memset(buffer, 0, kLongestPage);
    n = kLongestPage;
  }
  ogg_sync_wrote(&sync_, static_cast<long>(n));
  return true;
}

bool OggPageSync::Take(ogg_page& page, std::int64_t& offset) {
  for (;;) {
    long r = ogg_sync_pageseek(&sync_, &page);
    if (r == 0) return false;
    if (r < 0) {
      consumed_ += -r;
      skipped_ += -r;
      continue;
    }
    offset = consumed_;
    consumed_ += r;
    // Nothing past the end of the file is a page (the zeros fed there).
    if (endPassed_ && consumed_ > reader_.Size()) return false;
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
