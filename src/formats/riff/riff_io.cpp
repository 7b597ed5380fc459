/*
 * Walks chunks by absolute file offsets and writes new ones by patching sizes afterwards. Finding
 * and descending both go through one header reader, and a chunk's recorded offsets tell where its
 * children, its end and its next sibling lie. A walk therefore alternates Descend and Ascend, and
 * whatever is read in between does not disturb it. On the writing side, the place returned when a
 * chunk is begun must be kept until it is ended.
 */
#include "formats/riff/riff_io.h"

#include <algorithm>

namespace audioinfo {

std::string FourCCText(FourCC id) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    auto c = static_cast<char>((id >> (8 * i)) & 0xFF);
    text += c >= 0x20 && c < 0x7F ? c : '?';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::uint32_t RiffReader::LoadSize(const std::uint8_t* bytes) const {
  return order_ == ByteOrder::Big ? LoadBe32(bytes) : LoadLe32(bytes);
}

bool RiffReader::ReadHeader(std::int64_t offset, RiffChunk& chunk) {
  // Room for the id and size, and for the form type that only lists have.
  std::uint8_t header[12];
  reader_.Seek(offset);
  if (reader_.Read(header, 8) != 8) return false;
  // The id is loaded little-endian in both byte orders so that it matches the MakeFourCC
  // constants; only the size follows the file's order.
  chunk.id = LoadLe32(header);
  chunk.size = LoadSize(header + 4);
  chunk.dataOffset = offset + static_cast<std::int64_t>(kRiffChunkHeaderSize);
  chunk.formType = 0;
  chunk.form = IsListId(chunk.id, order_);
  // A list too small for its form type is taken as a plain chunk.
  if (chunk.IsList() && chunk.size >= 4) {
    if (reader_.Read(header + 8, 4) != 4) return false;
    chunk.formType = LoadLe32(header + 8);
  }
  return true;
}

bool RiffReader::FindRiff(FourCC formType, RiffChunk& riff, std::initializer_list<FourCC> ids) {
  std::int64_t offset = 0;
  RiffChunk chunk;
  // Every step moves on by at least a header, so the search ends.
  while (ReadHeader(offset, chunk)) {
    const bool wanted = std::find(ids.begin(), ids.end(), chunk.id) != ids.end();
    // A streamed file may leave the size 0: its form type follows all the same.
    if (wanted && chunk.size == 0) {
      // ReadHeader takes a form type only from sizes of 4 or more, so a size of 0 needs this
      // separate read.
      std::uint8_t form[4];
      reader_.Seek(chunk.dataOffset);
      if (reader_.Read(form, 4) == 4) chunk.formType = LoadLe32(form);
    }
    if (wanted && (chunk.size >= 4 || chunk.size == 0) && chunk.formType == formType) {
      riff = chunk;
      reader_.Seek(chunk.dataOffset + 4);
      return true;
    }
    offset = chunk.PaddedEnd();
  }
  return false;
}

bool RiffReader::Descend(RiffChunk& chunk, const RiffChunk& parent) {
  // A position before the parent's content, such as at its form type, is moved up to its first
  // child.
  const std::int64_t position = std::max(reader_.Tell(), parent.ContentOffset());
  const auto header = static_cast<std::int64_t>(kRiffChunkHeaderSize);
  // Only the header is checked here. The data may still run past the parent or the file, which
  // callers test with FitsIn and AvailableBytes.
  if (position + header > parent.DataEnd() || position + header > reader_.Size()) return false;
  // Read into a local so that the caller's chunk stays unchanged on failure.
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
    Ascend(candidate);
  }
  return false;
}

bool RiffReader::PlausibleHeaderAt(std::int64_t offset, const RiffChunk& parent) {
  const auto header = static_cast<std::int64_t>(kRiffChunkHeaderSize);
  if (offset + header > parent.DataEnd() || offset + header > reader_.Size()) return false;
  std::uint8_t bytes[kRiffChunkHeaderSize];
  reader_.Seek(offset);
  if (reader_.Read(bytes, sizeof bytes) != sizeof bytes) return false;
  for (int i = 0; i < 4; ++i) {
    if (bytes[i] < 0x20 || bytes[i] > 0x7E) return false;
  }
  return offset + header + static_cast<std::int64_t>(LoadSize(bytes + 4)) <= parent.DataEnd();
}

bool RiffReader::PadByteMissing(const RiffChunk& chunk, const RiffChunk& parent) {
  if ((chunk.size & 1) == 0 || chunk.padMissing) return chunk.padMissing;
  const std::int64_t resume = reader_.Tell();
  // With data at 100 and size 5, offset 106 is tried first and then 105. If both look like headers
  // the pad byte is taken as present, and likewise if neither does, as at the end of a parent.
  const bool missing = !PlausibleHeaderAt(chunk.DataEnd() + 1, parent) && PlausibleHeaderAt(chunk.DataEnd(), parent);
  // The probes move the shared read position, so it is put back.
  reader_.Seek(resume);
  return missing;
}

std::uint64_t RiffReader::AvailableBytes(const RiffChunk& chunk) const {
  const std::int64_t inFile = reader_.Size() - chunk.dataOffset;
  if (inFile <= 0) return 0;
  return std::min<std::uint64_t>(static_cast<std::uint64_t>(inFile), chunk.size);
}

std::vector<std::uint8_t> RiffReader::ReadData(const RiffChunk& chunk, std::size_t limit) {
  // Capped by what the file holds before anything is allocated, so a huge size field can't ask for
  // a huge buffer.
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(AvailableBytes(chunk), limit));
  return ReadRange(chunk.dataOffset, count);
}

std::vector<std::uint8_t> RiffReader::ReadRange(std::int64_t offset, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  reader_.Seek(offset);
  bytes.resize(reader_.Read(bytes.data(), bytes.size()));
  return bytes;
}

// Returns an offset into the output rather than a pointer, so it stays valid while the writer
// grows.
std::size_t BeginChunk(ByteWriter& out, FourCC id) {
  const std::size_t place = out.size();
  out.Le32(id).Le32(0);
  return place;
}

std::size_t BeginList(ByteWriter& out, FourCC id, FourCC formType) {
  const std::size_t place = BeginChunk(out, id);
  out.Le32(formType);
  return place;
}

void PatchChunkSize(ByteWriter& out, std::size_t chunk, std::uint32_t size, ByteOrder order) {
  if (order == ByteOrder::Big) {
    out.PatchBe32(chunk + 4, size);
  } else {
    out.PatchLe32(chunk + 4, size);
  }
}

void EndChunk(ByteWriter& out, std::size_t chunk, ByteOrder order) {
  // Taken before the pad byte is added, so the pad is not counted: "Rock" with its zero gives size
  // 5 and fills 14 bytes in all.
  const auto size = static_cast<std::uint32_t>(out.size() - chunk - kRiffChunkHeaderSize);
  PatchChunkSize(out, chunk, size, order);
  if (size & 1) out.U8(0);
}

}  // namespace audioinfo
