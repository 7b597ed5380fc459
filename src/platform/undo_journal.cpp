/*
 * Builds an undo journal in memory and checks one read back from a source. EncodeUndoJournal and
 * CheckUndoJournal must agree on field order, sizes and checksum, so a change to one needs the
 * same change in the other. The check streams the old bytes through the checksum and returns only
 * their positions, and it gives a result only after the last comparison succeeds.
 */
#include "platform/undo_journal.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace audioinfo {
namespace {

constexpr std::string_view kMagic = "AI2UNDO1";
// Magic 8, identity 24, old length 8, region count 4 and zero field 4.
constexpr std::size_t kHeaderSize = 48;
constexpr std::size_t kRegionHeaderSize = 16;
constexpr std::size_t kChecksumSize = 8;
// Far more regions than any save makes; it bounds the index a check keeps.
constexpr std::uint32_t kMostRegions = 1u << 16;
// Region bytes are read in pieces of at most 64 KiB, so memory use does not follow the region
// length a journal claims.
constexpr std::size_t kPiece = 1 << 16;

}  // namespace

// Each word is folded into the result of those before it, so order matters. Changing a constant or
// the shift makes existing journals fail their check.
void JournalChecksum::Mix(std::uint64_t word) {
  state_ = (state_ ^ word) * 0xFF51AFD7ED558CCDu;
  state_ ^= state_ >> 29;
}

// Words are formed across call boundaries, so the split does not affect the result. With 5 bytes
// pending, 11 more first complete a word with 3, then give one whole word and leave nothing
// pending.
void JournalChecksum::Add(ByteSpan bytes) {
  length_ += bytes.size();
  std::size_t at = 0;
  if (pendingCount_ > 0) {
    const std::size_t take = std::min(sizeof pending_ - pendingCount_, bytes.size());
    std::memcpy(pending_ + pendingCount_, bytes.data(), take);
    pendingCount_ += take;
    at = take;
    // The pending word is still incomplete and all input is used. Going on would overwrite it with
    // an empty tail.
    if (pendingCount_ < sizeof pending_) return;
    Mix(LoadLe64(pending_));
    pendingCount_ = 0;
  }
  for (; bytes.size() - at >= 8; at += 8) Mix(LoadLe64(bytes.data() + at));
  pendingCount_ = bytes.size() - at;
  std::memcpy(pending_, bytes.data() + at, pendingCount_);
}

// Finishes on a copy, so more bytes can be added afterwards. The tail is padded with zeros; mixing
// in the length separates inputs that pad alike, such as one zero byte and two.
std::uint64_t JournalChecksum::Value() const {
  JournalChecksum last = *this;
  std::uint8_t tail[8] = {};
  std::copy(pending_, pending_ + pendingCount_, tail);
  last.Mix(LoadLe64(tail));
  last.Mix(length_);
  return last.state_;
}

std::vector<std::uint8_t> EncodeUndoJournal(const UndoJournal& journal) {
  ByteWriter out;
  out.Chars(kMagic)
      .Le64(journal.identity.volume)
      .Le64(journal.identity.index)
      .Le64(journal.identity.birth)
      .Le64(static_cast<std::uint64_t>(journal.oldLength))
      .Le32(static_cast<std::uint32_t>(journal.regions.size()))
      .Le32(0);
  for (const UndoRegion& region : journal.regions) {
    out.Le64(static_cast<std::uint64_t>(region.offset)).Le64(region.bytes.size()).Raw(region.bytes);
  }
  JournalChecksum checksum;
  checksum.Add(out.bytes());
  out.Le64(checksum.Value());
  return out.Take();
}

std::optional<CheckedUndoJournal> CheckUndoJournal(const ByteSource& journal) {
  const std::int64_t size = journal.Size();
  if (size < static_cast<std::int64_t>(kHeaderSize + kChecksumSize)) return std::nullopt;
  const std::int64_t body = size - static_cast<std::int64_t>(kChecksumSize);

  std::uint8_t header[kHeaderSize];
  if (journal.ReadAt(0, header, sizeof header) != static_cast<std::int64_t>(sizeof header)) return std::nullopt;
  ByteCursor cursor(header, sizeof header);
  if (!cursor.Expect(kMagic)) return std::nullopt;
  CheckedUndoJournal checked;
  checked.identity.volume = cursor.Le64();
  checked.identity.index = cursor.Le64();
  checked.identity.birth = cursor.Le64();
  const std::uint64_t oldLength = cursor.Le64();
  const std::uint32_t count = cursor.Le32();
  // The old length must fit a signed 64-bit integer before the cast below.
  if (cursor.Le32() != 0 || oldLength > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
      count > kMostRegions) {
    return std::nullopt;
  }
  checked.oldLength = static_cast<std::int64_t>(oldLength);

  JournalChecksum checksum;
  checksum.Add(ByteSpan(header, sizeof header));
  std::vector<std::uint8_t> piece;
  std::int64_t at = kHeaderSize;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t regionHeader[kRegionHeaderSize];
    if (body - at < static_cast<std::int64_t>(kRegionHeaderSize) ||
        journal.ReadAt(at, regionHeader, sizeof regionHeader) != static_cast<std::int64_t>(sizeof regionHeader)) {
      return std::nullopt;
    }
    checksum.Add(ByteSpan(regionHeader, sizeof regionHeader));
    at += kRegionHeaderSize;
    const std::uint64_t offset = LoadLe64(regionHeader);
    // Both fields are untrusted, so the test below subtracts instead of adding. With an old length
    // of 100, offset 90 and length 2^64-1 would wrap to a sum of 89 and pass.
    const std::uint64_t length = LoadLe64(regionHeader + 8);
    // Old bytes lie within the old length, and within what the journal holds.
    if (offset > oldLength || length > oldLength - offset || length > static_cast<std::uint64_t>(body - at)) {
      return std::nullopt;
    }
    // Here at is already past the region header, so it marks the first old byte.
    checked.regions.push_back({static_cast<std::int64_t>(offset), static_cast<std::int64_t>(length), at});
    for (std::int64_t left = static_cast<std::int64_t>(length); left > 0;) {
      piece.resize(static_cast<std::size_t>(std::min<std::int64_t>(left, kPiece)));
      if (journal.ReadAt(at, piece.data(), piece.size()) != static_cast<std::int64_t>(piece.size())) {
        return std::nullopt;
      }
      checksum.Add(piece);
      at += static_cast<std::int64_t>(piece.size());
      left -= static_cast<std::int64_t>(piece.size());
    }
  }
  // The regions must end exactly where the checksum starts; extra bytes between them are refused.
  std::uint8_t stored[kChecksumSize];
  if (at != body || journal.ReadAt(at, stored, sizeof stored) != static_cast<std::int64_t>(sizeof stored) ||
      LoadLe64(stored) != checksum.Value()) {
    return std::nullopt;
  }
  return checked;
}

}  // namespace audioinfo
