/*
 * Builds a stretch of file content as an ordered list of pieces, then turns the list into one
 * vector, writes to a file, or patches over the old file. A piece records where its bytes come
 * from, not where they go: the functions that place it walk the list in order and add up the
 * sizes. The append methods skip empty content and widen the last piece when new content continues
 * it.
 */
#include "platform/byte_pieces.h"

#include <algorithm>
#include <cerrno>

namespace audioinfo {
namespace {

constexpr std::size_t kZeroBlock = 64 * 1024;

const std::uint8_t* ZeroBlock() {
  static const std::vector<std::uint8_t> zeros(kZeroBlock, 0);
  return zeros.data();
}

// A short read sets no error code of its own, so one is set here; after a failed read errno stays
// as the source left it.
bool ReadWhole(const ByteSource& old, std::int64_t offset, std::uint8_t* out, std::int64_t count) {
  if (count == 0) return true;
  const std::int64_t got = old.ReadAt(offset, out, static_cast<std::size_t>(count));
  if (got == count) return true;
  if (got >= 0) errno = EIO;  // the file is shorter than the plan it was read for
  return false;
}

}  // namespace

void BytePieces::Append(ByteSpan bytes) {
  if (bytes.empty()) return;
  const auto count = static_cast<std::int64_t>(bytes.size());
  // Held bytes with another piece between them stay apart: 3 bytes, a run of zeros, then 2 bytes
  // give held pieces from 0 and from 3.
  if (!pieces_.empty() && pieces_.back().kind == BytePiece::Kind::Held &&
      pieces_.back().from + pieces_.back().size == static_cast<std::int64_t>(held_.size())) {
    pieces_.back().size += count;
  } else {
    pieces_.push_back({BytePiece::Kind::Held, static_cast<std::int64_t>(held_.size()), count});
  }
  held_.insert(held_.end(), bytes.begin(), bytes.end());
  size_ += count;
}

void BytePieces::AppendZeros(std::int64_t count) {
  if (count <= 0) return;
  if (!pieces_.empty() && pieces_.back().kind == BytePiece::Kind::Zeros) {
    pieces_.back().size += count;
  } else {
    pieces_.push_back({BytePiece::Kind::Zeros, 0, count});
  }
  size_ += count;
}

void BytePieces::AppendKept(std::int64_t offset, std::int64_t count) {
  if (count <= 0) return;
  if (!pieces_.empty() && pieces_.back().kind == BytePiece::Kind::Kept &&
      pieces_.back().from + pieces_.back().size == offset) {
    pieces_.back().size += count;
  } else {
    pieces_.push_back({BytePiece::Kind::Kept, offset, count});
  }
  size_ += count;
}

// Only for held pieces, as a kept piece's from is a file offset. The span points into held_, whose
// bytes a later Append may move.
ByteSpan BytePieces::HeldBytes(const BytePiece& piece) const {
  return ByteSpan(held_).subspan(static_cast<std::size_t>(piece.from), static_cast<std::size_t>(piece.size));
}

std::optional<std::vector<std::uint8_t>> BytePieces::Gather(const ByteSource& old) const {
  // The vector starts out as zeros, so a run of zeros only moves the position below.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size_));
  std::size_t at = 0;
  for (const BytePiece& piece : pieces_) {
    if (piece.kind == BytePiece::Kind::Held) {
      const ByteSpan bytes = HeldBytes(piece);
      std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (piece.kind == BytePiece::Kind::Kept && !ReadWhole(old, piece.from, out.data() + at, piece.size)) {
      return std::nullopt;
    }
    at += static_cast<std::size_t>(piece.size);
  }
  return out;
}

std::int64_t BytePieces::MovedBytes(std::int64_t at) const {
  std::int64_t moved = 0;
  for (const BytePiece& piece : pieces_) {
    // With at 10, 5 held bytes put the next piece at 15: a kept range from 15 adds nothing, one
    // from 18 its whole size.
    if (piece.kind == BytePiece::Kind::Kept && piece.from != at) moved += piece.size;
    at += piece.size;
  }
  return moved;
}

bool WriteBytePieces(const BytePieces& pieces, const File& old, File& to, std::int64_t at) {
  for (const BytePiece& piece : pieces.pieces()) {
    switch (piece.kind) {
      case BytePiece::Kind::Held: {
        const ByteSpan bytes = pieces.HeldBytes(piece);
        if (!to.WriteAt(at, bytes.data(), bytes.size())) return false;
        break;
      }
      case BytePiece::Kind::Zeros:
        for (std::int64_t done = 0; done < piece.size;) {
          const auto n = static_cast<std::size_t>(std::min<std::int64_t>(piece.size - done, kZeroBlock));
          if (!to.WriteAt(at + done, ZeroBlock(), n)) return false;
          done += static_cast<std::int64_t>(n);
        }
        break;
      case BytePiece::Kind::Kept:
        if (!CopyFileRange(old, piece.from, to, at, piece.size)) return false;
        break;
    }
    at += piece.size;
  }
  return true;
}

// Placed at 100, the pieces 4 held bytes, 2 zeros, a kept range of 50 from 106 and 3 held bytes
// give a patch of 6 bytes at 100 and one of 3 at 156. On false the plan keeps the patches added so
// far.
bool AddBytePiecePatches(const BytePieces& pieces, const ByteSource& old, std::int64_t at, PatchPlan& plan) {
  FilePatch* open = nullptr;  // the patch the next piece continues, if any
  for (const BytePiece& piece : pieces.pieces()) {
    const bool inPlace = piece.kind == BytePiece::Kind::Kept && piece.from == at;
    if (inPlace) {
      open = nullptr;
    } else {
      if (!open) {
        plan.patches.push_back({at, {}});
        open = &plan.patches.back();
      }
      std::vector<std::uint8_t>& bytes = open->bytes;
      const std::size_t start = bytes.size();
      if (piece.kind == BytePiece::Kind::Held) {
        const ByteSpan held = pieces.HeldBytes(piece);
        bytes.insert(bytes.end(), held.begin(), held.end());
      } else {
        // This finishes a run of zeros; for a kept range it makes the room that the read fills.
        bytes.resize(start + static_cast<std::size_t>(piece.size), 0);
        if (piece.kind == BytePiece::Kind::Kept && !ReadWhole(old, piece.from, bytes.data() + start, piece.size)) {
          return false;
        }
      }
    }
    at += piece.size;
  }
  return true;
}

}  // namespace audioinfo
