// UTF-8 and UTF-16: conversion, checks, and UTF-16 bytes in either order.
#include "platform/text/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace audioinfo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the conversions between UTF-8 and UTF-16, the UTF-8 validity checks, and UTF-16 stored as
// bytes in either order. Most tests walk a table of inputs with the exact result expected, mainly
// at the edges: cut sequences, overlong forms, surrogates and byte order marks. Utf8ToUtf16 and
// Utf16ToUtf8 replace what they cannot convert with U+FFFD, while DecodeUtf16 passes unpaired
// surrogates through. UpToFirstZero is the helper that cuts at a zero; the converters here keep
// zeros as characters.
TEST(Utf8, DecodesAndReplacesEachInvalidByte) {
  struct Case {
    std::string utf8;
    std::u16string text;
    const char* what;
  };
  // The rule is one U+FFFD per invalid byte, not per broken sequence. For E2 82 41 the first two
  // bytes give one each and the 'A' is still read as text.
  const Case cases[] = {
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", u"caf\u00E9 \U0001F600", "two- and four-byte sequences"},
      {"\xE2\x82\xAC", u"\u20AC", "three-byte sequence"},
      {"", u"", "empty"},
      {"a\xFF" "b", u"a\uFFFDb", "a byte that leads nothing"},
      {"\xC0\x80", u"\uFFFD\uFFFD", "overlong forms are invalid"},
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", "overlong three-byte form"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "an encoded surrogate"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", "past U+10FFFF"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF", "U+10FFFF itself"},
      {"\xE2\x82" "A", u"\uFFFD\uFFFDA", "a sequence cut by ASCII"},
      {"\xF0\x9F\x98", u"\uFFFD\uFFFD\uFFFD", "a sequence cut by the end"},
      {"\x80", u"\uFFFD", "a stray continuation byte"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3), "zero bytes are characters"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.text) << c.what;
}

TEST(Utf8, EncodesAndReplacesUnpairedSurrogates) {
  struct Case {
    std::u16string text;
    std::string utf8;
  };
  // Each unpaired surrogate becomes EF BF BD, the UTF-8 form of U+FFFD. A low surrogate before a
  // high one is no pair, so U+DC00 U+D800 gives it twice.
  const Case cases[] = {
      {u"caf\u00E9", "caf\xC3\xA9"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\xD800", "\xEF\xBF\xBD"},
      {u"a\xDCE9" u"b", "a\xEF\xBF\xBD" "b"},
      {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8(c.text), c.utf8);
}

TEST(Utf8, ValidAndMultiByte) {
  struct Case {
    std::string bytes;
    // Plain ASCII and empty text are valid yet not multi-byte; multiByte needs valid UTF-8 with at
    // least one character beyond ASCII.
    bool valid;
    bool multiByte;
  };
  const Case cases[] = {
      {"", true, false},
      {"plain ASCII", true, false},
      {"caf\xC3\xA9", true, true},
      {"\xF0\x9F\x98\x80", true, true},
      {"caf\xE9", false, false},          // Latin-1 text
      {"\xC3\xA9 and \xE9", false, false},  // one valid sequence does not make it UTF-8
      {"\xC0\xAF", false, false},
      {"\xED\xB3\xA9", false, false},
      {"\xC3", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(IsMultiByteUtf8(c.bytes), c.multiByte) << c.bytes;
  }
}

TEST(Utf8, EveryCodePointRoundTrips) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not characters that UTF-8 can carry; they would come back as U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string utf8;
    // Both forms are built from the code point itself, so each converter is compared with a result
    // that the other did not produce.
    AppendUtf8(utf8, cp);
    std::u16string utf16;
    AppendUtf16(utf16, cp);
    // ASSERT ends the loop at the first failure instead of reporting up to a million of them.
    ASSERT_EQ(Utf8ToUtf16(utf8), utf16) << std::hex << static_cast<std::uint32_t>(cp);
    ASSERT_EQ(Utf16ToUtf8(utf16), utf8) << std::hex << static_cast<std::uint32_t>(cp);
  }
}

TEST(Utf16Bytes, DecodeHonoursAndDropsALeadingByteOrderMark) {
  struct Case {
    Bytes bytes;
    // Rows with a mark mostly give the opposite order here, so that they pass just when the mark
    // wins.
    ByteOrder orderWithoutBom;
    std::u16string text;
    const char* what;
  };
  // Little-endian AC 20 3D D8 00 DE is read as 20AC, D83D, DE00, where the last two form U+1F600.
  const Case cases[] = {
      {{0xFF, 0xFE, 'h', 0, 'i', 0}, ByteOrder::Big, u"hi", "little-endian mark"},
      {{0xFE, 0xFF, 0, 'h', 0, 'i'}, ByteOrder::Little, u"hi", "big-endian mark"},
      {{'h', 0, 'i', 0}, ByteOrder::Little, u"hi", "no mark, little-endian"},
      {{0, 'h', 0, 'i'}, ByteOrder::Big, u"hi", "no mark, big-endian"},
      {{0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}, ByteOrder::Little, u"\u20AC\U0001F600", "a surrogate pair"},
      {{'h', 0, 'i'}, ByteOrder::Little, u"h", "an odd last byte is dropped"},
      {{0xFF, 0xFE, 'h', 0, 'i'}, ByteOrder::Little, u"h", "mark and an odd last byte"},
      {{0xFF, 0xFE}, ByteOrder::Big, u"", "a mark alone"},
      {{0xFF}, ByteOrder::Little, u"", "one byte"},
      {{}, ByteOrder::Little, u"", "nothing"},
      {{'a', 0, 0, 0, 'b', 0}, ByteOrder::Little, std::u16string(u"a\0b", 3), "zero characters are kept"},
      {{0xFF, 0xFE, 0xFF, 0xFE}, ByteOrder::Big, u"\uFEFF", "only the first mark is dropped"},
      {{'a', 0, 0xFF, 0xFE}, ByteOrder::Little, u"a\uFEFF", "a mark later on is a character"},
      {{0x00, 0xDC}, ByteOrder::Little, u"\xDC00", "an unpaired surrogate is kept"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf16(c.bytes, c.orderWithoutBom), c.text) << c.what;
}

TEST(Utf16Bytes, FixedOrderReadsAMarkAsACharacter) {
  const Bytes littleMark = {0xFF, 0xFE, 'a', 0, 'b'};
  // The bytes FF FE 61 00 62 give U+FEFF and 'a' in little-endian order, U+FFFE and U+6100 in
  // big-endian. The odd fifth byte is dropped both times.
  EXPECT_EQ(DecodeUtf16Le(littleMark), u"\uFEFFa");
  EXPECT_EQ(DecodeUtf16Be(littleMark), u"\uFFFE\u6100");
  EXPECT_EQ(DecodeUtf16Le(Bytes{}), u"");
  EXPECT_EQ(DecodeUtf16Be(Bytes{0, 'x', 0, 0, 0, 'y'}), std::u16string(u"x\0y", 3));
}

TEST(Utf16Bytes, AppendWritesEitherOrderWithOrWithoutAMark) {
  struct Case {
    ByteOrder order;
    bool withBom;
    Bytes bytes;
  };
  const Case cases[] = {
      {ByteOrder::Little, false, {'>', 'h', 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}},
      {ByteOrder::Big, false, {'>', 0, 'h', 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00}},
      {ByteOrder::Little, true, {'>', 0xFF, 0xFE, 'h', 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}},
      {ByteOrder::Big, true, {'>', 0xFE, 0xFF, 0, 'h', 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00}},
  };
  for (const Case& c : cases) {
    Bytes out = {'>'};  // appends after what is there
    AppendUtf16(out, u"h\u20AC\U0001F600", c.order, c.withBom);
    EXPECT_EQ(out, c.bytes);
    // With a mark, the reader's guess of the order does not matter.
    ByteOrder other = c.order == ByteOrder::Little ? ByteOrder::Big : ByteOrder::Little;
    // Skips the '>' so that decoding starts at the mark or the first unit; one byte off, every
    // unit would be split.
    EXPECT_EQ(DecodeUtf16(std::span(out).subspan(1), c.withBom ? other : c.order), u"h\u20AC\U0001F600");
  }
  Bytes empty;
  // Empty text without a mark must add no bytes at all.
  AppendUtf16(empty, u"", ByteOrder::Little, false);
  EXPECT_TRUE(empty.empty());
}

TEST(UpToFirstZero, CutsAtTheFirstZero) {
  EXPECT_EQ(UpToFirstZero(std::u16string_view(u"ab\0cd", 5)), u"ab");
  EXPECT_EQ(UpToFirstZero(std::u16string_view(u"abc")), u"abc");
  // The length 2 is needed for the view to hold anything: measured from the literal, it would be
  // empty from the start.
  EXPECT_EQ(UpToFirstZero(std::string_view("\0x", 2)), "");
  EXPECT_EQ(UpToFirstZero(std::string_view("xy")), "xy");
}

}  // namespace
}  // namespace audioinfo
