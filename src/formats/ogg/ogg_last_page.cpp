#include "formats/ogg/ogg_last_page.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "formats/ogg/ogg_page_scan.h"
#include "platform/bytes.h"

namespace audioinfo {
namespace {

// Most streams' last pages are a few KiB (Ogg FLAC's some 60 KiB); one page
// is at most kOggMaxPageSize, so the second read holds the start of a last
// page that ends the file.
constexpr std::size_t kFirstTail = std::size_t{16} << 10;
constexpr std::size_t kWidestTail = kFirstTail + kOggMaxPageSize;

enum class Found { Granule, OtherStream, Nothing };

// The sound pages of the bytes from their end toward their start: the first
// one with a granule position decides, unless a page of another stream comes
// first.
Found SyncBackwards(std::uint8_t* bytes, std::size_t count, std::uint32_t serial, std::int64_t& granule) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), count);
  std::size_t limit = count;  // a page before another must end at or before its start
  for (std::size_t at = text.rfind("OggS"); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : text.rfind("OggS", at - 1)) {
    OggPageInfo page;
    if (ParseOggPageHeader(bytes + at, count - at, page) != 1 || at + page.length > limit ||
        !OggPageChecksumValid(bytes + at, page.length)) {
      continue;
    }
    if (page.serial != serial) return Found::OtherStream;
    const auto position = static_cast<std::int64_t>(LoadLe64(bytes + at + 6));
    if (position != -1) {
      granule = position;
      return Found::Granule;
    }
    limit = at;
  }
  return Found::Nothing;
}

}  // namespace

std::optional<std::int64_t> OggTailGranule(const BufferedReader& reader, std::uint32_t serial) {
  const std::int64_t size = reader.Size();
  if (size <= 0) return std::nullopt;
  std::unique_ptr<std::uint8_t[]> buffer;  // not zeroed: only what was read is looked at
  std::size_t held = 0;                     // the file's last bytes, read before
  for (std::size_t want : {kFirstTail, kWidestTail}) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(size, static_cast<std::int64_t>(want)));
    std::unique_ptr<std::uint8_t[]> wider(new std::uint8_t[count]);
    // Only the bytes before those already held are read.
    if (held > 0) std::memcpy(wider.get() + (count - held), buffer.get(), held);
    buffer = std::move(wider);
    const std::size_t fresh = count - held;
    if (reader.ReadAt(size - static_cast<std::int64_t>(count), buffer.get(), fresh) != static_cast<std::int64_t>(fresh)) {
      return std::nullopt;
    }
    held = count;
    std::int64_t granule = -1;
    switch (SyncBackwards(buffer.get(), count, serial, granule)) {
      case Found::Granule: return granule;
      case Found::OtherStream: return std::nullopt;
      case Found::Nothing: break;
    }
    if (static_cast<std::int64_t>(count) == size) break;
  }
  return std::nullopt;
}

}  // namespace audioinfo
