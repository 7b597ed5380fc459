// The last granule position of an Ogg stream whose codec is not Vorbis, found
// from the file's end: one read of its last bytes, pages synced backwards
// from there (more bytes only when no whole page starts in them).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/buffered_reader.h"

namespace audioinfo {

// The granule position of the last page of the file that gives one, when
// that page, and every sound page after it, is of the stream; none when
// another stream ends the file or no sound page is found near the end.
std::optional<std::int64_t> OggTailGranule(const BufferedReader& reader, std::uint32_t serial);

}  // namespace audioinfo
