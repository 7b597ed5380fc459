// Text in RIFF chunks: UTF-8 where the bytes are UTF-8 beyond ASCII, the
// code page otherwise; written in the code page when it holds the text.
#include <gtest/gtest.h>

#include <string>

#include "formats/riff/riff_text.h"
#include "platform/text.h"

namespace audioinfo {
namespace {

std::u16string Decode(const std::string& bytes) {
  return DecodeRiffText(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

TEST(RiffText, ReadsUtf8WhereTheBytesAreUtf8AndTheCodePageElsewhere) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {"ascii", "Lavf59.27.100", u"Lavf59.27.100"},
      {"utf-8", "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80",
       u"Caf\u00e9 \u65e5\u672c\u8a9e \U0001F600"},
      {"windows-1252", "caf\xE9 \x80", u"caf\u00e9 \u20ac"},
      {"cut at the first zero", std::string("ab\0\xC3\xA9", 5), u"ab"},
      {"broken utf-8 is 8-bit text", "\xC3(", u"\u00c3("},
      {"empty", "", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.text) << c.name;
}

TEST(RiffText, WritesTheCodePageWhereItHoldsTheTextAndUtf8Elsewhere) {
  struct Case {
    const char* name;
    AutomationString text;
    std::string bytes;
  };
  const Case cases[] = {
      {"ascii", u"Artist", "Artist"},
      {"the code page holds it", u"caf\u00e9 \u20ac", "caf\xE9 \x80"},
      {"beyond the code page", u"\u03a9mega \U0001F600", "\xCE\xA9mega \xF0\x9F\x98\x80"},
      // Code-page bytes that would read back as UTF-8 ("é").
      {"8-bit bytes that look like utf-8", u"\u00c3\u00a9", "\xC3\x83\xC2\xA9"},
      {"cut at the first zero", std::u16string(u"ab\0cd", 5), "ab"},
      {"absent", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const std::string bytes = EncodeRiffText(c.text);
    EXPECT_EQ(bytes, c.bytes) << c.name;
    if (c.text) {
      EXPECT_EQ(Decode(bytes), std::u16string(UpToFirstZero(std::u16string_view(*c.text)))) << c.name;
    }
  }
}

}  // namespace
}  // namespace audioinfo
