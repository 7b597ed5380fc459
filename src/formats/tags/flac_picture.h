// The FLAC picture structure: the body of a FLAC PICTURE metadata block, and
// (base64 encoded) the value of a METADATA_BLOCK_PICTURE Vorbis comment.
// Big-endian: the picture type, the MIME type's length and text, the
// description's length and UTF-8 text, width, height, colour depth, the
// number of indexed colours, the image's length and bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "audioinfo/tags.h"
#include "platform/bytes.h"

namespace audioinfo {

struct FlacPictureFields {
  Picture picture;                // without its data; size is the image's length
  std::size_t imageOffset = 0;    // from the start of the structure
};

// The fields before the image, from the first bytes of a structure of
// `length` bytes. None when they or the image run past `length`; when only
// `head` is too short for them, *needed (if given) is the bytes they take.
std::optional<FlacPictureFields> ParseFlacPictureFields(ByteSpan head, std::uint64_t length,
                                                        std::size_t* needed = nullptr);

// The structure for a picture and its image; none when a length does not
// fit in 32 bits.
std::optional<std::vector<std::uint8_t>> BuildFlacPicture(const Picture& picture, ByteSpan image);

// Whether two pictures have the same fields a FLAC picture stores (type,
// MIME, description, width, height, depth, colours).
bool SameFlacPictureFields(const Picture& a, const Picture& b);

}  // namespace audioinfo
