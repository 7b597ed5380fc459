// The ID3v2.3 tag a save writes: every frame of the old tag carried over,
// and only the frames of the fields whose values changed replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "audioinfo/diagnostics.h"
#include "formats/tags/id3_values.h"
#include "formats/tags/id3v2_frame.h"

namespace audioinfo {

// The frames of the new tag, without its header. `old` holds the tags at the
// start of the file, the first one first (empty when there are none); their
// bodies must all be loaded. The fields read as ReadStackedId3v2Fields reads
// them. A field whose value equals what the tags read as keeps its frame
// exactly; a changed field's frame is replaced where it stood (a comment
// keeps its language and description), its repeats are dropped, and a field
// that had no frame gets one after the others. An empty text, a year or
// track of 0 write no frame. Text that ISO-8859-1 holds (in the same bytes
// as the code page's) is written in it, other text in UTF-16. Frames of the
// tags stacked behind the first are carried over too, where the first has no
// frame of their identifier, and so are the frames fields were read from.
// The genre number is not written: the genre text is.
std::vector<std::uint8_t> BuildId3v2Frames(const std::vector<Id3v2Tag>& old, const Id3Values& values,
                                           Diagnostics& diagnostics);

// The largest tag the size field's 28 bits hold, header included.
inline constexpr std::size_t kLargestId3v2Tag = 0x0FFFFFFF + 10;

// A whole ID3v2.3 tag of `total` bytes: header, frames, then zero padding.
// None when the frames do not fit or total is past the largest tag.
std::optional<std::vector<std::uint8_t>> AssembleId3v2Tag(const std::vector<std::uint8_t>& frames, std::size_t total);

// The padding a new or grown tag gets, so that the next edits fit in place.
std::size_t Id3v2PaddingFor(std::size_t framesSize);

}  // namespace audioinfo
