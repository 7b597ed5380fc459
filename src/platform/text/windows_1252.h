// Windows-1252, the default 8-bit code page, by the component's own table:
// no system converter, and every byte round-trips. Inline: the default text
// rule runs these once per character.
#pragma once

#include <array>
#include <cstddef>

namespace audioinfo {

namespace windows_1252 {
// Bytes 0x80..0x9F; the rest of the code page is Latin-1. The five bytes the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the
// control characters of the same value.
inline constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace windows_1252

// The character of a byte.
inline char16_t Windows1252Char(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return windows_1252::kHigh[byte - 0x80];
  return static_cast<char16_t>(byte);
}

// The byte of a character, or -1 when the code page lacks it.
inline int Windows1252Byte(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (std::size_t i = 0; i < windows_1252::kHigh.size(); ++i) {
    if (windows_1252::kHigh[i] == c) return static_cast<int>(0x80 + i);
  }
  return -1;
}

}  // namespace audioinfo
