// Frames of any ID3v2 version in the shape of ID3v2.3, for a writer that
// carries them over into an ID3v2.3 tag.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "formats/tags/id3v2_frame.h"

namespace audioinfo {

// The ID3v2.3 frame bytes (header and body) of a whole frame.
std::vector<std::uint8_t> Id3v23FrameBytes(std::string_view id, std::uint16_t flags, ByteSpan body);

// The ID3v2.4 frame bytes of a whole frame: its size in 7-bit digits.
std::vector<std::uint8_t> Id3v24FrameBytes(std::string_view id, std::uint16_t flags, ByteSpan body);

// A frame of a tag of the given version as ID3v2.3 frames. An ID3v2.3 frame
// stays byte for byte. ID3v2.4 and 2.2 frames become what ID3v2.3 defines
// for them: ID3v2.2's identifiers and its PIC picture, ID3v2.4's frame
// flags, its UTF-8 and UTF-16BE text as UTF-16 with a byte order mark, its
// lists joined by "/", its recording time as TYER (with TDAT and TIME when
// it has them), TDOR as TORY and TIPL as IPLS. Frames
// without such a form are kept as they are; ID3v2.2 frames that ID3v2.3 has
// no identifier for can't be kept, and are noted.
std::vector<std::vector<std::uint8_t>> ToId3v23Frames(int majorVersion, const Id3v2Frame& frame,
                                                      Diagnostics& diagnostics);

}  // namespace audioinfo
