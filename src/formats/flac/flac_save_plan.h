// How a save puts a new Vorbis comment block into a FLAC file. In place
// when a PADDING block absorbs the change: the comment block and that
// padding (and the blocks between them, moved as they are) are written over
// the same bytes, so the audio frames and every other block stay where they
// are. Otherwise the metadata is laid out anew with fresh padding, for a
// new file that copies the audio frames after it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/flac/flac_metadata.h"
#include "platform/byte_source.h"
#include "platform/file_patch.h"

namespace audioinfo {

// The padding a rewritten file gets, so the next saves fit in place.
inline constexpr std::uint32_t kFlacFreshPadding = 8192;

// The bytes of a Vorbis comment block (header and body), none when the body
// would not fit the block's 24-bit length.
std::optional<std::vector<std::uint8_t>> BuildFlacCommentBlock(const VorbisComments& comments, bool last);

// The patch that puts the new comment block in place, or none when no
// padding can absorb it. Bytes of the blocks between are read from source;
// none also when a read fails.
std::optional<FilePatch> PlanFlacCommentInPlace(const FlacMetadata& metadata, const VorbisComments& comments,
                                                const ByteSource& source);

// "fLaC" and every block anew: each block as it was but the comment block,
// replaced (or added after the last block that is not padding), and the
// padding blocks replaced by one of kFlacFreshPadding bytes at the end.
// None when a read fails or the comments don't fit a block.
std::optional<std::vector<std::uint8_t>> BuildFlacMetadata(const FlacMetadata& metadata,
                                                           const VorbisComments& comments, const ByteSource& source);

}  // namespace audioinfo
