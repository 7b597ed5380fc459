/*
 * Walks RIFF chunks in a file, builds new ones in memory, and swaps a file's tail in place. On the
 * reading side the reader's position is the shared state: Descend leaves it at a chunk's content,
 * and Ascend must move it past that chunk before the next Descend. On the writing side a chunk's
 * place is kept until Close fills in its size. ReplaceFileTail works apart from both, on the file
 * itself, and undoes its writes when one fails.
 */
#include "platform/riff_io.h"

#include <algorithm>
#include <cstring>

namespace audioinfo {
namespace {

// Steps count from 0, so -1 matches none. Kept per thread, so a test does not disturb writes on
// another.
thread_local int failingTailStep = -1;

// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more never reaches a
// sign bit. Bytes 24 01 00 00 give 0x124.
std::uint32_t LoadU32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

void StoreU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

// A failed read of the form type leaves chunk partly filled, so callers pass a local and copy it
// out on success.
bool RiffReader::ReadHeader(std::int64_t offset, RiffChunk& chunk) {
  unsigned char header[12];
  reader_.Seek(offset);
  if (reader_.Read(header, 8) != 8) return false;
  chunk.id = LoadU32(header);
  chunk.size = LoadU32(header + 4);
  chunk.dataOffset = offset + 8;
  chunk.formType = 0;
  // A list too small for its form type is taken as a plain chunk.
  if (chunk.IsList() && chunk.size >= 4) {
    if (reader_.Read(header + 8, 4) != 4) return false;
    chunk.formType = LoadU32(header + 8);
  }
  return true;
}

bool RiffReader::FindRiff(FourCC formType, RiffChunk& riff) {
  std::int64_t offset = 0;
  RiffChunk chunk;
  // Every step moves on by at least a header, so the search ends.
  while (ReadHeader(offset, chunk)) {
    if (chunk.id == kFourCCRiff && chunk.size >= 4 && chunk.formType == formType) {
      riff = chunk;
      reader_.Seek(chunk.ContentOffset());
      return true;
    }
    // A chunk at 0 with size 5 has its data at 8 to 13 and a pad byte, so the next header is at
    // 14.
    offset = chunk.PaddedEnd();
  }
  return false;
}

bool RiffReader::Descend(RiffChunk& chunk, const RiffChunk& parent) {
  // A position still before the parent's content, such as at its form type, is moved up to the
  // first child. Only the child's header is checked here; its data may still run past the parent,
  // which FitsIn tells.
  const std::int64_t position = std::max(reader_.Tell(), parent.ContentOffset());
  if (position + 8 > parent.DataEnd() || position + 8 > reader_.Size()) return false;
  RiffChunk found;
  if (!ReadHeader(position, found)) return false;
  chunk = found;
  reader_.Seek(chunk.ContentOffset());
  return true;
}

bool RiffReader::FindChunk(FourCC id, const RiffChunk& parent, RiffChunk& chunk) {
  reader_.Seek(parent.ContentOffset());
  RiffChunk candidate;
  while (Descend(candidate, parent)) {
    if (candidate.id == id) {
      chunk = candidate;
      return true;
    }
    // Skips a list with everything in it, so only direct children are searched.
    Ascend(candidate);
  }
  return false;
}

std::uint32_t RiffReader::AvailableBytes(const RiffChunk& chunk) const {
  std::int64_t inFile = reader_.Size() - chunk.dataOffset;
  if (inFile <= 0) return 0;
  // The minimum is at most chunk.size, so the cast loses nothing.
  return static_cast<std::uint32_t>(std::min<std::int64_t>(inFile, chunk.size));
}

std::size_t RiffChunkWriter::CreateChunk(FourCC id) {
  // An index, not a pointer: later writes may reallocate the buffer.
  std::size_t place = bytes_.size();
  WriteFourCC(id);
  WriteU32(0);
  return place;
}

std::size_t RiffChunkWriter::CreateList(FourCC id, FourCC formType) {
  std::size_t place = CreateChunk(id);
  WriteFourCC(formType);
  return place;
}

void RiffChunkWriter::Write(const void* data, std::size_t count) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + count);
}

void RiffChunkWriter::WriteU16(std::uint16_t value) {
  std::uint8_t b[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  Write(b, 2);
}

void RiffChunkWriter::WriteU32(std::uint32_t value) {
  unsigned char b[4];
  StoreU32(b, value);
  Write(b, 4);
}

// Inner chunks must be closed before the list around them, so that their pad bytes count in its
// size. Five data bytes after a header at 0 make 13 bytes: the size becomes 5 and a pad brings the
// buffer to 14.
void RiffChunkWriter::Close(std::size_t chunk) {
  auto size = static_cast<std::uint32_t>(bytes_.size() - chunk - 8);
  StoreU32(bytes_.data() + chunk + 4, size);
  if (size & 1) bytes_.push_back(0);
}

void FailTailWriteStepForTesting(int step) { failingTailStep = step; }

bool ReplaceFileTail(File& file, std::int64_t tailOffset, const std::vector<std::uint8_t>& tail,
                     std::int64_t sizeOffset, std::uint32_t newSize) {
  const std::int64_t oldLength = file.Size();
  // The size field must lie before the tail and within the old file, as it is saved and restored
  // apart from the tail.
  if (oldLength < 0 || tailOffset < 0 || sizeOffset < 0 || sizeOffset + 4 > tailOffset ||
      sizeOffset + 4 > oldLength) {
    return false;
  }
  const std::int64_t newEnd = tailOffset + static_cast<std::int64_t>(tail.size());

  // What the new tail and the size field overwrite, kept to put back.
  unsigned char oldSize[4];
  if (file.ReadAt(sizeOffset, oldSize, 4) != 4) return false;
  const std::int64_t overlapEnd = std::min(oldLength, newEnd);
  // With an old length of 100, a 50-byte tail at 80 overlaps 20 old bytes; the other 30 are
  // growth, written from 100 with skip = 20.
  const std::int64_t overlap = std::max<std::int64_t>(0, overlapEnd - tailOffset);
  std::vector<std::uint8_t> oldBytes(static_cast<std::size_t>(overlap));
  if (overlap > 0 && file.ReadAt(tailOffset, oldBytes.data(), oldBytes.size()) != overlap) return false;

  int step = 0;
  auto write = [&](std::int64_t offset, const void* data, std::size_t count) {
    // An empty write takes no step number, so without growth the overlap is step 0.
    if (count == 0) return true;
    if (step++ == failingTailStep) {
      failingTailStep = -1;
      return false;
    }
    return file.WriteAt(offset, data, count);
  };

  // Growth first: the part of the tail beyond the old end needs new room.
  if (newEnd > oldLength) {
    const std::int64_t from = std::max(oldLength, tailOffset);
    const std::size_t skip = static_cast<std::size_t>(from - tailOffset);
    if (!write(from, tail.data() + skip, tail.size() - skip)) {
      // No old byte has been touched yet, so cutting the length back is enough.
      file.Truncate(oldLength);
      return false;
    }
  }

  unsigned char sizeField[4];
  StoreU32(sizeField, newSize);
  // The size field goes last, once the whole tail it describes is written.
  if (write(tailOffset, tail.data(), static_cast<std::size_t>(overlap)) && write(sizeOffset, sizeField, 4)) {
    return true;
  }
  // Put the old bytes back and cut the growth off again.
  if (overlap > 0) file.WriteAt(tailOffset, oldBytes.data(), oldBytes.size());
  file.WriteAt(sizeOffset, oldSize, 4);
  file.Truncate(oldLength);
  return false;
}

}  // namespace audioinfo
