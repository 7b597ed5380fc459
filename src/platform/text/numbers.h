// Numbers written as text in tags.
#pragma once

#include <cstdint>
#include <string_view>

namespace audioinfo {

// The number at the start of a text: optional white space, an optional sign,
// then decimal digits up to the first non-digit; 0 when there are none.
// Saturates at the 32-bit limits.
std::int32_t ParseLeadingInteger(std::string_view text);

}  // namespace audioinfo
