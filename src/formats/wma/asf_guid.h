// ASF object identifiers: 16-byte GUIDs stored with their first three fields
// little-endian, as the file holds them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace audioinfo {

// Sixteen bytes in file order, so an identifier can be copied straight from the file and compared
// with ==. A default one is all zeros.
struct AsfGuid {
  std::array<std::uint8_t, 16> bytes{};
  friend bool operator==(const AsfGuid&, const AsfGuid&) = default;
};

namespace asf_detail {
// Expects a hexadecimal digit and does not check it: '7' gives 7, 'b' and 'B' both give 11.
constexpr std::uint8_t HexDigit(char c) {
  return static_cast<std::uint8_t>(c >= '0' && c <= '9'   ? c - '0'
                                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                          : c - 'A' + 10);
}
// The first character is the high half: "B2" gives 0xB2.
constexpr std::uint8_t HexByte(const char* s) {
  return static_cast<std::uint8_t>(HexDigit(s[0]) << 4 | HexDigit(s[1]));
}
}  // namespace asf_detail

// From the usual spelling "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
constexpr AsfGuid MakeAsfGuid(const char (&text)[37]) {
  using asf_detail::HexByte;
  // The parameter's array size of 37 is the 36 characters plus the terminating zero, so a literal
  // of another length does not compile.
  AsfGuid g;
  // The first three fields are little-endian in the file.
  constexpr int kFirst[] = {6, 4, 2, 0, 11, 9, 16, 14};
  // Each number is where a pair of digits starts in the text. For
  // "75B22630-668E-11CF-A6D9-00AA0062CE6C", positions 6, 4, 2, 0 give 30 26 B2 75, then 11 and 9
  // give 8E 66, and 16 and 14 give CF 11.
  for (int i = 0; i < 8; ++i) g.bytes[static_cast<std::size_t>(i)] = HexByte(text + kFirst[i]);
  constexpr int kRest[] = {19, 21, 24, 26, 28, 30, 32, 34};
  // The last eight bytes keep the order of the text, with the dash at position 23 passed over: A6
  // D9 00 AA 00 62 CE 6C in the same example.
  for (int i = 0; i < 8; ++i) g.bytes[static_cast<std::size_t>(8 + i)] = HexByte(text + kRest[i]);
  return g;
}

// These identify whole objects and are compared with the 16 bytes an object starts with.
inline constexpr AsfGuid kAsfHeaderObject = MakeAsfGuid("75B22630-668E-11CF-A6D9-00AA0062CE6C");
inline constexpr AsfGuid kAsfDataObject = MakeAsfGuid("75B22636-668E-11CF-A6D9-00AA0062CE6C");
inline constexpr AsfGuid kAsfFilePropertiesObject = MakeAsfGuid("8CABDCA1-A947-11CF-8EE4-00C00C205365");
inline constexpr AsfGuid kAsfStreamPropertiesObject = MakeAsfGuid("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
inline constexpr AsfGuid kAsfHeaderExtensionObject = MakeAsfGuid("5FBF03B5-A92E-11CF-8EE3-00C00C205365");
inline constexpr AsfGuid kAsfCodecListObject = MakeAsfGuid("86D15240-311D-11D0-A3A4-00A0C90348F6");
inline constexpr AsfGuid kAsfMarkerObject = MakeAsfGuid("F487CD01-A951-11CF-8EE6-00C00C205365");
inline constexpr AsfGuid kAsfContentDescriptionObject = MakeAsfGuid("75B22633-668E-11CF-A6D9-00AA0062CE6C");
inline constexpr AsfGuid kAsfExtendedContentDescriptionObject = MakeAsfGuid("D2D0A440-E307-11D2-97F0-00A0C95EA850");
inline constexpr AsfGuid kAsfPaddingObject = MakeAsfGuid("1806D474-CADF-4509-A4BA-9AABCB96AAE8");
inline constexpr AsfGuid kAsfMetadataObject = MakeAsfGuid("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA");
inline constexpr AsfGuid kAsfMetadataLibraryObject = MakeAsfGuid("44231C94-9498-49D1-A141-1D134E457054");
inline constexpr AsfGuid kAsfExtendedStreamPropertiesObject = MakeAsfGuid("14E6A5CB-C672-4332-8399-A96952065B5A");

// These stand in fields inside objects, not at their start; kAsfAudioMedia, for one, is the stream
// type that marks a Stream Properties Object as audio.
inline constexpr AsfGuid kAsfAudioMedia = MakeAsfGuid("F8699E40-5B4D-11CF-A8FD-00805F5C442B");
inline constexpr AsfGuid kAsfNoErrorCorrection = MakeAsfGuid("20FB5700-5B55-11CF-A8FD-00805F5C442B");
inline constexpr AsfGuid kAsfReserved1 = MakeAsfGuid("ABD3D211-A9BA-11CF-8EE6-00C00C205365");
inline constexpr AsfGuid kAsfReserved2 = MakeAsfGuid("86D15241-311D-11D0-A3A4-00A0C90348F6");
inline constexpr AsfGuid kAsfMarkerReserved = MakeAsfGuid("4CFEDB20-75F6-11CF-9C0F-00A0C90349CB");

}  // namespace audioinfo
