/*
 * Walks the metadata blocks at the start of a FLAC stream and records where they lie, so that
 * image data and audio can stay unread. ReadFlacMetadata finds the marker behind leading ID3v2
 * tags, then follows the block lengths up to the block flagged as last, parsing STREAMINFO, the
 * first comment block and the picture fields on the way. Indexes into the block list tie comments
 * and pictures to their blocks, so that list must keep its order.
 */
#include "formats/flac/flac_metadata.h"

#include <algorithm>
#include <array>

#include "formats/tags/id3v2_header.h"

namespace audioinfo {
namespace {

constexpr std::string_view kMarker = "fLaC";

// Returns the reason it noted, so a caller can record a finding and refuse the file in one
// statement.
std::string RefuseAndNote(Diagnostics& diagnostics, std::string_view code, std::int64_t offset, std::string why) {
  diagnostics.Note(code, offset, why);
  return why;
}

bool ReadExactly(const ByteSource& source, std::int64_t offset, void* buffer, std::size_t count) {
  // A short read counts as failure just as an error does, so callers can use the whole buffer
  // after true.
  return source.ReadAt(offset, buffer, count) == static_cast<std::int64_t>(count);
}

// The fields of a PICTURE block, read up to the image (which stays unread).
std::optional<FlacPictureFields> ReadPictureFields(const ByteSource& source, const FlacBlock& block) {
  // Starts small because the image may be large and its bytes aren't needed.
  std::size_t want = std::min<std::size_t>(block.length, 1024);
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::vector<std::uint8_t> head(want);
    if (!ReadExactly(source, block.offset + 4, head.data(), head.size())) return std::nullopt;
    std::size_t needed = 0;
    std::optional<FlacPictureFields> fields = ParseFlacPictureFields(head, block.length, &needed);
    // Stops on success, when more bytes wouldn't help, or when the fields claim more than the
    // block holds. If 1024 bytes were too few and 3042 are needed, the next pass reads 3042.
    if (fields || needed <= want || needed > block.length) return fields;
    want = needed;
  }
  return std::nullopt;
}

}  // namespace

std::int64_t FlacPictureBlock::imageOffset(const FlacMetadata& metadata) const {
  // The block's position is looked up by index, so the metadata passed must be the one this
  // picture was read into.
  return metadata.blocks[static_cast<std::size_t>(block)].offset + static_cast<std::int64_t>(kFlacBlockHeaderSize) +
         static_cast<std::int64_t>(fields.imageOffset);
}

std::optional<FlacStreamInfo> ParseFlacStreamInfo(ByteSpan body) {
  if (body.size() < kFlacStreamInfoSize) return std::nullopt;
  ByteCursor c(body);
  FlacStreamInfo info;
  info.minBlockSize = c.Be16();
  info.maxBlockSize = c.Be16();
  c.Skip(6);  // the smallest and largest frame sizes
  const std::uint64_t packed = c.Be64();
  // The 64 bits hold, from the top, 20 for the rate, 3 for channels less one, 5 for bits less one
  // and 36 for the samples. Stored values 1 and 15 thus mean stereo and 16 bits.
  info.sampleRate = static_cast<std::uint32_t>(packed >> 44);
  info.channels = static_cast<int>((packed >> 41) & 0x7) + 1;
  info.bitsPerSample = static_cast<int>((packed >> 36) & 0x1F) + 1;
  info.totalSamples = packed & 0xFFFFFFFFFull;
  // A total of 0 samples is let through, since FLAC uses it for an unknown length.
  if (c.failed() || info.sampleRate == 0 || info.minBlockSize < 16) return std::nullopt;
  return info;
}

// Needs 4 readable bytes: the top bit of the first marks the last block, its other 7 bits are the
// type, and the length follows big-endian.
FlacBlockHeader ParseFlacBlockHeader(const std::uint8_t* p) {
  return {static_cast<std::uint8_t>(p[0] & 0x7F), (p[0] & 0x80) != 0, LoadBe24(p + 1)};
}

// The reverse of ParseFlacBlockHeader. The length has 24 bits here, so callers must keep it below
// 16777216 or its upper bits are lost.
void StoreFlacBlockHeader(std::uint8_t* p, const FlacBlockHeader& header) {
  p[0] = static_cast<std::uint8_t>((header.last ? 0x80 : 0) | (header.type & 0x7F));
  p[1] = static_cast<std::uint8_t>(header.length >> 16);
  p[2] = static_cast<std::uint8_t>(header.length >> 8);
  p[3] = static_cast<std::uint8_t>(header.length);
}

std::optional<VorbisComments> ParseFlacCommentBody(ByteSpan body, Diagnostics& diagnostics, std::int64_t offset) {
  ByteCursor c(body);
  return ParseVorbisCommentList(c, diagnostics, offset);
}

// An empty string means success. On a refusal the metadata keeps what was read up to then, so
// callers must go by the result.
std::string ReadFlacMetadata(const ByteSource& source, FlacMetadata& metadata, Diagnostics& diagnostics) {
  const std::int64_t size = source.Size();
  metadata.markerOffset = EndOfId3v2Tags(LocateId3v2Tags(source, diagnostics));
  std::array<std::uint8_t, 4> marker{};
  if (!ReadExactly(source, metadata.markerOffset, marker.data(), marker.size()) ||
      std::string_view(reinterpret_cast<const char*>(marker.data()), 4) != kMarker) {
    return RefuseAndNote(diagnostics, "no-flac-marker", metadata.markerOffset, "the file does not begin with \"fLaC\"");
  }
  std::int64_t at = metadata.markerOffset + 4;
  for (bool last = false; !last;) {
    std::array<std::uint8_t, kFlacBlockHeaderSize> bytes{};
    if (!ReadExactly(source, at, bytes.data(), bytes.size())) {
      return RefuseAndNote(diagnostics, "flac-metadata-cut", at, "the file ends inside the metadata blocks");
    }
    const FlacBlockHeader header = ParseFlacBlockHeader(bytes.data());
    const FlacBlock block{header.type, at, header.length};
    // Checked before a body is read, which also bounds the buffer allocated below by the size of
    // the file.
    if (block.end() > size) {
      return RefuseAndNote(diagnostics, "flac-metadata-cut", at,
                    "metadata block " + std::to_string(metadata.blocks.size()) + " runs past the end of the file");
    }
    if (header.type == 127) return RefuseAndNote(diagnostics, "flac-metadata-invalid", at, "a metadata block has the invalid type 127");
    if (metadata.blocks.size() == kFlacMaxBlocks) {
      return RefuseAndNote(diagnostics, "flac-metadata-invalid", at, "more than 4096 metadata blocks");
    }
    const bool first = metadata.blocks.empty();
    // One comparison enforces two rules: the first block must be STREAMINFO, and later ones must
    // not be.
    if (first != (header.type == kFlacStreamInfo)) {
      return RefuseAndNote(diagnostics, "flac-metadata-invalid", at,
                    first ? "the first metadata block is not STREAMINFO" : "a second STREAMINFO block");
    }
    // Just the first comment block is parsed; further ones are listed in blocks but leave the
    // comments unchanged.
    if (first || (header.type == kFlacVorbisComment && metadata.commentBlock < 0)) {
      std::vector<std::uint8_t> body(header.length);
      if (!ReadExactly(source, block.offset + 4, body.data(), body.size())) {
        return RefuseAndNote(diagnostics, "flac-metadata-cut", at, "a metadata block can't be read");
      }
      if (first) {
        std::optional<FlacStreamInfo> info = ParseFlacStreamInfo(body);
        if (!info) return RefuseAndNote(diagnostics, "flac-metadata-invalid", at, "the STREAMINFO block is damaged");
        metadata.info = *info;
      } else {
        std::optional<VorbisComments> comments = ParseFlacCommentBody(body, diagnostics, block.offset + 4);
        if (!comments) return RefuseAndNote(diagnostics, "flac-metadata-invalid", at, "the Vorbis comment block is damaged");
        metadata.comments = std::move(*comments);
        metadata.commentBlock = static_cast<int>(metadata.blocks.size());
      }
    }
    if (header.type == kFlacPicture) {
      // Unlike a damaged comment block, a bad picture doesn't refuse the file; its block is still
      // listed below.
      if (std::optional<FlacPictureFields> fields = ReadPictureFields(source, block)) {
        metadata.pictures.push_back({static_cast<int>(metadata.blocks.size()), std::move(*fields)});
      } else {
        diagnostics.Note("flac-picture-invalid", at, "a PICTURE block's fields run past it: kept as it is");
      }
    }
    // Must follow the parsing above, which uses the list's size as the index of the current block.
    metadata.blocks.push_back(block);
    at = block.end();
    last = header.last;
  }
  metadata.audioStart = at;
  std::array<std::uint8_t, 2> sync{};
  // The mask ignores the lowest bit, so FF F8 and FF F9 both count as a frame start. A mismatch is
  // merely noted, and a file that ends right after its metadata isn't tested.
  if (at < size && (!ReadExactly(source, at, sync.data(), sync.size()) || sync[0] != 0xFF || (sync[1] & 0xFE) != 0xF8)) {
    diagnostics.Note("flac-no-frame-sync", at, "no FLAC frame begins after the metadata blocks");
  }
  return {};
}

}  // namespace audioinfo
