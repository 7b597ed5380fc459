#include "formats/ogg/ogg_link_copier.h"

#include <string>

namespace audioinfo {
namespace {

// How far past damaged bytes the page walk looks for the next page.
constexpr std::int64_t kResyncLimit = std::int64_t{1} << 20;

}  // namespace

int FirstLinkCopier::Copy(const CommentRewriteState& st, std::uint32_t shift, std::int64_t& linkEnd) {
  position_ = run_ = bufferStart_ = st.headerEnd;
  bufferLength_ = 0;
  linkEnd = st.headerEnd;
  if (st.endedWithHeaders) return kOggRewriteDone;
  const std::int64_t size = reader_.Size();
  while (position_ < size) {
    OggPageInfo page;
    std::uint8_t* bytes = PageAt(position_, page);
    if (bytes == nullptr) {
      if (!SkipDamage()) break;
      continue;
    }
    const bool ours = page.serial == st.serial;
    if (!ours) {
      if (page.flags & kOggBeginOfStream) break;  // the next link
      // A sound page of another stream; a damaged one's serial can't be trusted.
      if (OggPageChecksumValid(bytes, page.length)) {
        diagnostics_.Note("ogg-multiplexed", position_, "the first link is interleaved with other streams");
        return kOggRewriteMultiplexed;
      }
    } else if (shift != 0) {
      RenumberOggPage(bytes, page.length, page.sequence + shift);
    }
    position_ += page.length;
    if (ours && (page.flags & kOggEndOfStream)) break;
  }
  FlushTo(position_);
  linkEnd = position_;
  return writer_.ok() ? kOggRewriteDone : kOggRewriteIoFailed;
}

// No page at the position: the damaged bytes up to the next sound page are
// copied as they are. False when none follows within reach.
bool FirstLinkCopier::SkipDamage() {
  FlushTo(position_);
  OggPageInfo next;
  if (!FindOggPage(reader_, position_, kResyncLimit, next)) return false;
  diagnostics_.Note("ogg-damage-copied", position_, [&] {
    return std::to_string(next.offset - position_) + " bytes that are no Ogg page were copied as they are";
  });
  writer_.CopyRange(input_, position_, next.offset - position_);
  position_ = run_ = bufferStart_ = next.offset;
  bufferLength_ = 0;
  return true;
}

// The whole page at offset in the buffer, refilling it from offset on when
// needed; null when no well-formed page lies there inside the file.
std::uint8_t* FirstLinkCopier::PageAt(std::int64_t offset, OggPageInfo& page) {
  for (bool refilled = false;; refilled = true) {
    std::size_t available = static_cast<std::size_t>(bufferStart_ + static_cast<std::int64_t>(bufferLength_) - offset);
    std::uint8_t* at = buffer_.data() + (offset - bufferStart_);
    int parsed = ParseOggPageHeader(at, available, page);
    if (parsed == 0) return nullptr;
    if (parsed == 1 && page.length <= available) {
      page.offset = offset;
      return at;
    }
    if (refilled) return nullptr;  // the page runs past the end of the file
    FlushTo(offset);
    std::int64_t got = input_.ReadAt(offset, buffer_.data(), buffer_.size());
    bufferStart_ = offset;
    bufferLength_ = got > 0 ? static_cast<std::size_t>(got) : 0;
  }
}

// Writes the buffered bytes from the last write up to offset.
void FirstLinkCopier::FlushTo(std::int64_t offset) {
  if (offset > run_) {
    writer_.Append(buffer_.data() + (run_ - bufferStart_), static_cast<std::size_t>(offset - run_));
  }
  run_ = offset;
}

}  // namespace audioinfo
