// Identities of the type library, the interface and the class.
#pragma once

#include <cstdint>

namespace audioinfo {

// Holds a GUID as numbers, split as its text form is: the first three groups are integers in host
// byte order, and data4 takes the last two groups byte by byte, so A3A1-FD64A48F6099 becomes A3,
// A1, FD and on to 99.
struct Guid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];

  // Built-in arrays have no comparison by value (== would compare addresses), so data4 is compared
  // in a loop, which also works in constant expressions.
  friend constexpr bool operator==(const Guid& a, const Guid& b) {
    for (int i = 0; i < 8; ++i) {
      if (a.data4[i] != b.data4[i]) return false;
    }
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3;
  }
  friend constexpr bool operator!=(const Guid& a, const Guid& b) { return !(a == b); }
};

// {ABC45B6D-F142-4B9A-A3A1-FD64A48F6099}
inline constexpr Guid kLibraryId = {0xABC45B6D, 0xF142, 0x4B9A, {0xA3, 0xA1, 0xFD, 0x64, 0xA4, 0x8F, 0x60, 0x99}};
// {2CFCE412-201F-44AA-B810-5C2086606024}
inline constexpr Guid kInterfaceId = {0x2CFCE412, 0x201F, 0x44AA, {0xB8, 0x10, 0x5C, 0x20, 0x86, 0x60, 0x60, 0x24}};
// IAudioInformation3: {B81695F3-6599-4F39-9DF1-66DDA47B0A57}
inline constexpr Guid kInterface3Id = {0xB81695F3, 0x6599, 0x4F39, {0x9D, 0xF1, 0x66, 0xDD, 0xA4, 0x7B, 0x0A, 0x57}};
// {3512C23B-9998-47B9-8CD3-10B983B2EFED}
inline constexpr Guid kClassId = {0x3512C23B, 0x9998, 0x47B9, {0x8C, 0xD3, 0x10, 0xB9, 0x83, 0xB2, 0xEF, 0xED}};

// Spells out kProgId plus the suffix .2; neither is derived from the other, so a rename must
// change both.
inline constexpr char16_t kVersionedProgId[] = u"TavloAudioInformation2.AudioInformation2.2";
inline constexpr char16_t kProgId[] = u"TavloAudioInformation2.AudioInformation2";

}  // namespace audioinfo
