// RIFF chunk I/O: descend into chunks, ascend past them, and lay out new
// chunks whose sizes are fixed when they are closed. Every size read from a
// file is checked against the parent chunk and the file before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/buffered_reader.h"
#include "platform/file.h"

namespace audioinfo {

// A four-character code as it lies in the file, read little-endian.
using FourCC = std::uint32_t;

constexpr FourCC MakeFourCC(std::string_view id) {
  FourCC code = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    auto byte = static_cast<unsigned char>(i < id.size() ? id[i] : ' ');
    code |= FourCC{byte} << (8 * i);
  }
  return code;
}

inline constexpr FourCC kFourCCRiff = MakeFourCC("RIFF");
inline constexpr FourCC kFourCCList = MakeFourCC("LIST");

struct RiffChunk {
  FourCC id = 0;
  std::uint32_t size = 0;   // length of the data, pad byte not counted
  FourCC formType = 0;      // "RIFF" and "LIST" only
  std::int64_t dataOffset = 0;  // for "RIFF" and "LIST" the offset of the form type

  std::int64_t DataEnd() const { return dataOffset + std::int64_t{size}; }
  // The end with the pad byte of an odd size.
  std::int64_t PaddedEnd() const { return DataEnd() + (size & 1); }
  bool IsList() const { return id == kFourCCRiff || id == kFourCCList; }
  // The first byte after the form type of a list, the data otherwise.
  std::int64_t ContentOffset() const { return dataOffset + (IsList() && size >= 4 ? 4 : 0); }
  // True when the chunk's data lies within its parent's data.
  bool FitsIn(const RiffChunk& parent) const { return DataEnd() <= parent.DataEnd(); }
};

// Reads chunks through a buffered window. Positions and sizes are 64-bit, so
// no size from the file can wrap an offset.
class RiffReader {
 public:
  // A page-sized window: walking the metadata chunks reads the pages that
  // hold them, never the bulk of a "data" chunk that is stepped over.
  static constexpr std::size_t kWindow = 4096;

  explicit RiffReader(const File& file) : reader_(file, kWindow) {}

  std::int64_t FileSize() const { return reader_.Size(); }
  std::int64_t Tell() const { return reader_.Tell(); }
  void Seek(std::int64_t position) { reader_.Seek(position); }
  // Reads from the current position; it does not stop at chunk ends.
  std::size_t Read(void* buffer, std::size_t count) { return reader_.Read(buffer, count); }

  // Finds the first top-level "RIFF" chunk of the form type, skipping other
  // top-level chunks, and leaves the position after its form type.
  bool FindRiff(FourCC formType, RiffChunk& riff);

  // Reads the header of the next chunk at the current position (and the
  // form type of a list) and leaves the position at its data. Fails when the
  // header does not lie within the parent's data and the file.
  bool Descend(RiffChunk& chunk, const RiffChunk& parent);

  // Finds the first chunk of the id among the parent's chunks, from the
  // parent's first chunk on, and leaves the position at its data.
  bool FindChunk(FourCC id, const RiffChunk& parent, RiffChunk& chunk);

  // Moves to the end of the chunk's data and past its pad byte.
  void Ascend(const RiffChunk& chunk) { reader_.Seek(chunk.PaddedEnd()); }

  // The bytes of the chunk's data that the file really holds.
  std::uint32_t AvailableBytes(const RiffChunk& chunk) const;

 private:
  bool ReadHeader(std::int64_t offset, RiffChunk& chunk);

  BufferedReader reader_;
};

// Lays out chunks in memory: create a chunk, write its data, and close it,
// which fixes its size and adds the pad byte. Closed chunks nest.
class RiffChunkWriter {
 public:
  // Starts a chunk (with a form type for a list); the size is provisional
  // until the chunk is closed. Returns the chunk's place for Close.
  std::size_t CreateChunk(FourCC id);
  std::size_t CreateList(FourCC id, FourCC formType);
  void Write(const void* data, std::size_t count);
  void WriteU16(std::uint16_t value);
  void WriteU32(std::uint32_t value);
  void WriteFourCC(FourCC value) { WriteU32(value); }
  // Fixes the chunk's size (bytes written since its header) and pads an odd size.
  void Close(std::size_t chunk);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Replaces the bytes of a file from tailOffset on with a new tail and sets
// the u32 at sizeOffset, all in place. The bytes beyond the new tail stay.
// Writing that needs new room in the file goes first, so a full disk is met
// before any old byte is overwritten. On any failure the old bytes, the old
// length and the old size field are put back, so the file is as it was.
bool ReplaceFileTail(File& file, std::int64_t tailOffset, const std::vector<std::uint8_t>& tail,
                     std::int64_t sizeOffset, std::uint32_t newSize);

// Test seam: the write step with this number (0 = the first) of the next
// ReplaceFileTail calls fails once, as an I/O error would; putting the old
// bytes back is not affected. A negative value turns it off.
void FailTailWriteStepForTesting(int step);

}  // namespace audioinfo
