// The 8-bit text rule and the other text helpers.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/text.h"

namespace audioinfo {
namespace {

// Checks the text helpers reached through platform/text.h: 8-bit text under the thread's code
// page, file paths, UTF-8, and numbers at the start of a text. FromAnsi and ToAnsi run in
// Windows-1252 here, except on one thread that a test starts for itself. Results are compared as
// exact bytes or UTF-16 units, so a replacement such as '?' or U+FFFD counts as part of the
// expected output.
TEST(AnsiText, EveryByteRoundTripsThroughUtf16) {
  std::string all;
  // Starts at 1 because FromAnsi would stop at a zero byte.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::u16string wide = FromAnsi(all);
  ASSERT_EQ(wide.size(), 255u);
  EXPECT_EQ(ToAnsi(AutomationString(wide)), all);
}

TEST(AnsiText, UsesWindows1252) {
  EXPECT_EQ(FromAnsi("\x80\x93\x94\xE9\x9F"), u"\u20AC\u201C\u201D\u00E9\u0178");
  EXPECT_EQ(ToAnsi(AutomationString(u"\u20AC caf\u00E9")), "\x80 caf\xE9");
}

TEST(AnsiText, CharactersTheCodePageLacksBecomeTheDefaultCharacter) {
  EXPECT_EQ(ToAnsi(AutomationString(u"a\u2603b\u65E5")), "a?b?");
  EXPECT_EQ(ToAnsi(AutomationString(u"\U0001F600")), "?") << "a surrogate pair is one character";
  // The lone high surrogate takes one '?' and leaves the x alone.
  EXPECT_EQ(ToAnsi(AutomationString(u"\xD800x")), "?x");
}

TEST(AnsiText, StopsAtTheFirstZeroAndTreatsNullAsEmpty) {
  EXPECT_EQ(ToAnsi(AutomationString(std::u16string(u"ab\0cd", 5))), "ab");
  EXPECT_EQ(ToAnsi(std::nullopt), "");
  EXPECT_EQ(FromAnsi(std::string("ab\0cd", 5)), u"ab");
  EXPECT_EQ(FromAnsi(""), u"");
}

TEST(AnsiText, TheThreadCodePageChangesOnlyReadingOnThatThread) {
  EXPECT_FALSE(SetThreadAnsiCodePage(65001)) << "UTF-8 is not an 8-bit code page here";
  EXPECT_EQ(ThreadAnsiCodePage(), kCodePageWindows1252);
  std::u16string otherThread;
  std::thread([&] {
    // The setting ends with this thread, so the test thread needs no reset.
    ASSERT_TRUE(SetThreadAnsiCodePage(kCodePageLatin1));
    otherThread = FromAnsi("\x80");
  }).join();
  EXPECT_EQ(otherThread, u"\u0080");
  // The same byte read here is still the euro sign, not U+0080.
  EXPECT_EQ(FromAnsi("\x80"), u"\u20AC");
  EXPECT_EQ(ThreadAnsiCodePage(), kCodePageWindows1252);
}

TEST(Paths, AreUtf8UpToTheFirstZero) {
  EXPECT_EQ(ToPath(AutomationString(u"/m\u00FCsic/\u2603.wav")), "/m\xC3\xBCsic/\xE2\x98\x83.wav");
  EXPECT_EQ(ToPath(AutomationString(u"\U0001F600")), "\xF0\x9F\x98\x80");
  EXPECT_EQ(ToPath(AutomationString(std::u16string(u"a.wav\0b", 7))), "a.wav");
  EXPECT_EQ(ToPath(std::nullopt), "");
  // U+DC00 is half a surrogate pair, which UTF-8 cannot encode; the whole name becomes empty, not
  // just that unit.
  EXPECT_EQ(ToPath(AutomationString(u"bad\xDC00")), "") << "a name that can't be spelled opens nothing";
}

TEST(Utf8, DecodesAndReplacesInvalidBytes) {
  EXPECT_EQ(Utf8ToUtf16("caf\xC3\xA9 \xF0\x9F\x98\x80"), u"caf\u00E9 \U0001F600");
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  // C0 80 would be a two-byte form of zero; both bytes are replaced one by one.
  EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD") << "overlong forms are invalid";
  EXPECT_EQ(Utf16ToUtf8(u"caf\u00E9"), "caf\xC3\xA9");
}

TEST(ParseLeadingInteger, ReadsTheNumberAtTheStart) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // Numbers too large for 32 bits stop at the limit: 99999999999 gives 2147483647.
  for (Case c : {Case{"1999-05-01", 1999}, Case{"12/14", 12}, Case{"  -42x", -42}, Case{"+7", 7},
                 Case{"abc", 0}, Case{"", 0}, Case{"-", 0}, Case{" \t\n5", 5}, Case{"May 2003", 0},
                 Case{"99999999999", 2147483647}, Case{"-99999999999", -2147483647 - 1},
                 Case{"2147483647", 2147483647}, Case{"-2147483648", -2147483647 - 1}}) {
    EXPECT_EQ(ParseLeadingInteger(c.text), c.value) << c.text;
  }
}

}  // namespace
}  // namespace audioinfo
