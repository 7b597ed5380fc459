// File names: automation strings to the file system's bytes and back, with
// bytes that are not UTF-8 carried as escapes U+DC80..U+DCFF.
#include "platform/text/file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/utf.h"

namespace audioinfo {
namespace {

TEST(Paths, AreUtf8UpToTheFirstZero) {
  EXPECT_EQ(ToPath(AutomationString(u"/m\u00FCsic/\u2603.wav")), "/m\xC3\xBCsic/\xE2\x98\x83.wav");
  EXPECT_EQ(ToPath(AutomationString(u"\U0001F600")), "\xF0\x9F\x98\x80");
  EXPECT_EQ(ToPath(AutomationString(std::u16string(u"a.wav\0b", 7))), "a.wav");
  EXPECT_EQ(ToPath(std::nullopt), "");
  EXPECT_EQ(ToPath(AutomationString(u"")), "");
}

TEST(Paths, BytesThatAreNotUtf8TravelAsEscapes) {
  struct Case {
    std::string bytes;
    std::u16string name;
    const char* what;
  };
  const Case cases[] = {
      {"caf\xE9.wav", u"caf\xDCE9.wav", "a Latin-1 name"},
      {"caf\xC3\xA9.wav", u"caf\u00E9.wav", "a UTF-8 name"},
      {"\xC3\xA9\xE9", u"\u00E9\xDCE9", "UTF-8 and Latin-1 in one name"},
      {"\xE2\x82" "A", u"\xDCE2\xDC82" u"A", "a cut sequence"},
      {"\xF0\x9F\x98", u"\xDCF0\xDC9F\xDC98", "a sequence cut by the end"},
      {"\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9", "an encoded surrogate is three bytes"},
      {"\xC0\xAF", u"\xDCC0\xDCAF", "an overlong form"},
      {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80", "past U+10FFFF"},
      {"/tmp/\xFF\xFE/x.mp3", u"/tmp/\xDCFF\xDCFE/x.mp3", "a folder"},
  };
  for (const Case& c : cases) {
    AutomationString name = FromPath(c.bytes);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, c.name) << c.what;
    EXPECT_EQ(ToPath(name), c.bytes) << c.what;
  }
}

TEST(Paths, EveryHighByteRoundTripsAloneAndInAName) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    std::string alone(1, static_cast<char>(b));
    std::u16string escape(1, static_cast<char16_t>(0xDC00 + b));
    EXPECT_EQ(FromPath(alone), AutomationString(escape)) << b;
    EXPECT_EQ(ToPath(escape), alone) << b;
    std::string name = "dir/" + alone + "x" + alone + alone + ".wav";
    EXPECT_EQ(ToPath(FromPath(name)), name) << b;
  }
}

TEST(Paths, EveryTwoByteNameRoundTrips) {
  for (int first = 1; first < 256; ++first) {
    for (int second = 1; second < 256; ++second) {
      std::string name = {static_cast<char>(first), static_cast<char>(second)};
      ASSERT_EQ(ToPath(FromPath(name)), name) << first << " " << second;
    }
  }
}

TEST(Paths, ValidUtf8DecodesAsText) {
  for (std::string text : {"plain.wav", "caf\xC3\xA9", "\xE2\x98\x83 \xF0\x9F\x98\x80", "\xEF\xBF\xBD"}) {
    EXPECT_EQ(FromPath(text), AutomationString(Utf8ToUtf16(text))) << text;
  }
}

TEST(Paths, NamesThatCannotBeSpelledOpenNothing) {
  const std::u16string unspellable[] = {
      u"bad\xDC00",         // the low surrogate of no pair, and no escaped byte
      u"\xD800x.wav",       // a high surrogate without its pair
      u"x.wav\xDBFF",       // at the end
      u"\xDD00",            // past the escapes
      u"\xDFFF",
      u"a\xDC7F" u"b",      // would be the byte 0x7F: ASCII is never escaped
      u"\xDC2F" u"etc",     // would be '/'
      u"\xDC41",            // would be 'A'
  };
  for (const std::u16string& name : unspellable) {
    EXPECT_EQ(ToPath(AutomationString(name)), "") << Utf16ToUtf8(name);
  }
}

}  // namespace
}  // namespace audioinfo
