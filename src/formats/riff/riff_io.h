// RIFF chunk I/O: descend into chunks, ascend past them, and lay out new
// chunks whose sizes are fixed when they are closed. Every size read from a
// source is checked against the parent chunk and the source before it is used.
// The same chunks in big-endian order (IFF: "FORM" files such as AIFF) are
// read and laid out by giving ByteOrder::Big.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/buffered_reader.h"
#include "platform/byte_source.h"
#include "platform/bytes.h"

namespace audioinfo {

// A four-character code as it lies in the file, read little-endian (in
// either byte order of the sizes: the code is four bytes, not a number).
using FourCC = std::uint32_t;

constexpr FourCC MakeFourCC(std::string_view id) {
  FourCC code = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    auto byte = static_cast<unsigned char>(i < id.size() ? id[i] : ' ');
    code |= FourCC{byte} << (8 * i);
  }
  return code;
}

// The code as text for messages: unprintable bytes as '?', trailing blanks dropped.
std::string FourCCText(FourCC id);

inline constexpr FourCC kFourCCRiff = MakeFourCC("RIFF");
inline constexpr FourCC kFourCCList = MakeFourCC("LIST");
inline constexpr FourCC kFourCCJunk = MakeFourCC("JUNK");
// The 64-bit forms of a RIFF chunk: their sizes are in a "ds64" chunk.
inline constexpr FourCC kFourCCRf64 = MakeFourCC("RF64");
inline constexpr FourCC kFourCCBw64 = MakeFourCC("BW64");
// The top-level chunk of a big-endian (IFF) file.
inline constexpr FourCC kFourCCForm = MakeFourCC("FORM");

// Chunks that begin with a form type.
constexpr bool IsListId(FourCC id) {
  return id == kFourCCRiff || id == kFourCCList || id == kFourCCRf64 || id == kFourCCBw64;
}
// The same in a big-endian file, where the top-level chunk is "FORM".
constexpr bool IsListId(FourCC id, ByteOrder order) {
  return IsListId(id) || (order == ByteOrder::Big && id == kFourCCForm);
}

inline constexpr std::size_t kRiffChunkHeaderSize = 8;

struct RiffChunk {
  FourCC id = 0;
  // Length of the data, pad byte not counted. The size field holds 32 bits;
  // 64-bit formats and streamed files give the true length here.
  std::uint64_t size = 0;
  FourCC formType = 0;          // "RIFF" and "LIST" only
  std::int64_t dataOffset = 0;  // for "RIFF" and "LIST" the offset of the form type
  // An odd size whose writer left out the pad byte: the next chunk follows the data.
  bool padMissing = false;
  // Set by the reader for a chunk that begins with a form type in its byte
  // order ("FORM" of a big-endian file); the RIFF ids count without it.
  bool form = false;

  std::int64_t HeaderOffset() const { return dataOffset - static_cast<std::int64_t>(kRiffChunkHeaderSize); }
  std::int64_t DataEnd() const { return dataOffset + static_cast<std::int64_t>(size); }
  // The end with the pad byte of an odd size (where the file has it).
  std::int64_t PaddedEnd() const { return DataEnd() + static_cast<std::int64_t>((size & 1) != 0 && !padMissing); }
  bool IsList() const { return form || IsListId(id); }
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

  explicit RiffReader(const ByteSource& source, ByteOrder order = ByteOrder::Little)
      : reader_(source, kWindow), order_(order) {}

  ByteOrder Order() const { return order_; }

  std::int64_t FileSize() const { return reader_.Size(); }
  std::int64_t Tell() const { return reader_.Tell(); }
  void Seek(std::int64_t position) { reader_.Seek(position); }
  // Reads from the current position; it does not stop at chunk ends.
  std::size_t Read(void* buffer, std::size_t count) { return reader_.Read(buffer, count); }

  // Finds the first top-level chunk of one of the ids with the form type,
  // skipping other top-level chunks, and leaves the position after its form
  // type. A chunk of size 0 counts when its form type follows (streamed
  // files); its size is left for the caller to make true.
  bool FindRiff(FourCC formType, RiffChunk& riff, std::initializer_list<FourCC> ids = {kFourCCRiff});

  // Reads the header of the next chunk at the current position (and the
  // form type of a list) and leaves the position at its data. Fails when the
  // header does not lie within the parent's data and the file.
  bool Descend(RiffChunk& chunk, const RiffChunk& parent);

  // Finds the first chunk of the id among the parent's chunks, from the
  // parent's first chunk on, and leaves the position at its data.
  bool FindChunk(FourCC id, const RiffChunk& parent, RiffChunk& chunk);

  // Moves to the end of the chunk's data and past its pad byte.
  void Ascend(const RiffChunk& chunk) { reader_.Seek(chunk.PaddedEnd()); }

  // True when the chunk has an odd size and its writer left out the pad
  // byte: no chunk header can be read after the pad byte, and one can right
  // after the data.
  bool PadByteMissing(const RiffChunk& chunk, const RiffChunk& parent);

  // The bytes of the chunk's data that the file really holds.
  std::uint64_t AvailableBytes(const RiffChunk& chunk) const;

  // Up to limit bytes of the chunk's data, as many as the file holds.
  std::vector<std::uint8_t> ReadData(const RiffChunk& chunk, std::size_t limit);
  // Bytes [offset, offset + count) of the source; short at its end.
  std::vector<std::uint8_t> ReadRange(std::int64_t offset, std::size_t count);

 private:
  bool ReadHeader(std::int64_t offset, RiffChunk& chunk);
  // A chunk header at the offset: a printable id, and a size within the parent.
  bool PlausibleHeaderAt(std::int64_t offset, const RiffChunk& parent);
  std::uint32_t LoadSize(const std::uint8_t* bytes) const;

  BufferedReader reader_;
  ByteOrder order_;
};

// Chunks laid out by a ByteWriter: BeginChunk writes the header with a
// provisional size, EndChunk fixes it (bytes written since the header, in the
// byte order the chunk was begun with) and adds the pad byte of an odd size.
// Chunks nest.
std::size_t BeginChunk(ByteWriter& out, FourCC id);
std::size_t BeginList(ByteWriter& out, FourCC id, FourCC formType);
void EndChunk(ByteWriter& out, std::size_t chunk, ByteOrder order = ByteOrder::Little);
// The chunk's size field in the byte order.
void PatchChunkSize(ByteWriter& out, std::size_t chunk, std::uint32_t size, ByteOrder order);

}  // namespace audioinfo
