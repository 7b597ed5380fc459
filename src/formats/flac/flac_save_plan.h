// How a save lays out a FLAC file's metadata blocks anew: the comment block
// and the PICTURE blocks as the save has them, every other block as the
// file has it. In place when a PADDING block absorbs the change: only the
// blocks from the first that differs to the last that moves are written,
// over the same bytes, so the audio frames and the other blocks stay where
// they are. Otherwise the metadata is laid out anew with fresh padding, for
// a new file that copies the audio frames after it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/flac/flac_metadata.h"
#include "platform/byte_pieces.h"
#include "platform/byte_source.h"
#include "platform/file_patch.h"

namespace audioinfo {

// The padding a rewritten file gets, so the next saves fit in place.
inline constexpr std::uint32_t kFlacFreshPadding = 8192;

// A block of a new layout: an old block's bytes from the file, or new bytes.
struct PlannedFlacBlock {
  const FlacBlock* old = nullptr;
  std::vector<std::uint8_t> fresh;  // header and body, when old is null
  std::int64_t size() const { return old ? old->size() : static_cast<std::int64_t>(fresh.size()); }
};

// A block's bytes (header and body); none when the body would not fit the
// block's 24-bit length.
std::optional<std::vector<std::uint8_t>> BuildFlacBlock(std::uint8_t type, ByteSpan body);

// The bytes of a Vorbis comment block (header and body), none when the body
// would not fit the block's 24-bit length.
std::optional<std::vector<std::uint8_t>> BuildFlacCommentBlock(const VorbisComments& comments, bool last);

// What a save changes in the blocks.
struct FlacBlockChanges {
  // The new comment block: it replaces the file's (or goes before the first
  // padding, else after the last block).
  std::optional<std::vector<std::uint8_t>> commentBlock;
  // The picture blocks: they replace the file's PICTURE blocks that parse,
  // where the first stood (else after the comment block).
  std::optional<std::vector<PlannedFlacBlock>> pictureBlocks;
};

// The blocks in their new order, padding blocks included.
std::vector<PlannedFlacBlock> PlanFlacLayout(const FlacMetadata& metadata, FlacBlockChanges changes);

// The patch that writes the layout over the file's metadata, or none when
// no padding can absorb it. Bytes of moved blocks are read from source;
// none also when a read fails.
std::optional<FilePatch> PlanFlacLayoutInPlace(const FlacMetadata& metadata,
                                               const std::vector<PlannedFlacBlock>& layout, const ByteSource& source);

// "fLaC" and the layout's blocks without its padding, then one padding
// block of kFlacFreshPadding bytes, as pieces: the old blocks' bodies stay
// ranges of the file (a large picture is copied from there, not through
// memory).
BytePieces FlacMetadataPieces(const std::vector<PlannedFlacBlock>& layout);
// The same bytes in memory; none when a read fails.
std::optional<std::vector<std::uint8_t>> BuildFlacMetadata(const std::vector<PlannedFlacBlock>& layout,
                                                           const ByteSource& source);

// The same for a new comment block alone.
std::optional<FilePatch> PlanFlacCommentInPlace(const FlacMetadata& metadata, const VorbisComments& comments,
                                                const ByteSource& source);
std::optional<std::vector<std::uint8_t>> BuildFlacMetadata(const FlacMetadata& metadata,
                                                           const VorbisComments& comments, const ByteSource& source);

}  // namespace audioinfo
