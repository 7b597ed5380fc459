// Bytes a save writes, as pieces: bytes in memory, runs of zeros, and
// ranges of the old file that the save keeps. A kept range never passes
// through memory: into a new file it is copied in the kernel where the
// system can, and over the old file it is left alone where it stays in
// place (only a range that moves is read). A 10 MB picture frame that a save
// carries over costs no copy of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/byte_source.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/file_patch.h"

namespace audioinfo {

struct BytePiece {
  enum class Kind : std::uint8_t { Held, Zeros, Kept };
  Kind kind = Kind::Held;
  std::int64_t from = 0;  // Held: where in the held bytes; Kept: where in the old file
  std::int64_t size = 0;
};

class BytePieces {
 public:
  // Appends bytes in memory (copied), a run of zeros, or a range of the old file.
  void Append(ByteSpan bytes);
  void AppendZeros(std::int64_t count);
  void AppendKept(std::int64_t offset, std::int64_t count);

  std::int64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::vector<BytePiece>& pieces() const { return pieces_; }
  // A held piece's bytes.
  ByteSpan HeldBytes(const BytePiece& piece) const;

  // Every byte, the kept ranges read from the old file; none when a read
  // fails or comes short.
  std::optional<std::vector<std::uint8_t>> Gather(const ByteSource& old) const;
  // The bytes of kept ranges that would change place if the pieces were
  // written at `at` of the old file.
  std::int64_t MovedBytes(std::int64_t at) const;

 private:
  std::vector<std::uint8_t> held_;
  std::vector<BytePiece> pieces_;
  std::int64_t size_ = 0;
};

// Writes the pieces at `at` of `to` (a new file), the kept ranges copied
// from `old`; false on a failure (errno tells why).
bool WriteBytePieces(const BytePieces& pieces, const File& old, File& to, std::int64_t at);

// Adds the patches that make the old file hold the pieces at `at`: a kept
// range already in its place is none, one that moves is read from the file
// (false when that read fails or comes short). Neighbouring pieces make one
// patch; ApplyFilePatches cuts each to the bytes that differ.
bool AddBytePiecePatches(const BytePieces& pieces, const ByteSource& old, std::int64_t at, PatchPlan& plan);

}  // namespace audioinfo
