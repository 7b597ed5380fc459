// zlib streams (a deflate stream with its two-byte header and Adler-32
// check), as ID3v2 compressed frames hold them, inflated from untrusted
// bytes: the output never grows past the caller's limit, every length and
// code is checked, and each step consumes input or writes output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bytes.h"

namespace audioinfo {

// The whole stream inflated, its check verified; none when it is damaged,
// ends early, or would inflate to more than `limit` bytes.
std::optional<std::vector<std::uint8_t>> InflateZlib(ByteSpan stream, std::size_t limit);

// The first bytes of a stream whose end may not be in hand (the head of a
// frame): what inflates before the input or `limit` runs out; none when
// the bytes in hand are damaged.
std::optional<std::vector<std::uint8_t>> InflateZlibStart(ByteSpan start, std::size_t limit);

}  // namespace audioinfo
