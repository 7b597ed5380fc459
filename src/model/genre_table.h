// The 148 genre names of ID3v1 and its extension, numbers 0 to 147.
#pragma once

#include <cstdint>
#include <string_view>

namespace audioinfo {

inline constexpr int kGenreCount = 148;

// The name of a genre; numbers below 0 or above 147 count as 12, "Other".
std::string_view GenreName(int genre);

}  // namespace audioinfo
