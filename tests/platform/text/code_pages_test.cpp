// The 8-bit text rule: Windows-1252 by default, other code pages per thread.
#include "platform/text/code_pages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/code_page_texts.h"

namespace audioinfo {
namespace {

using test::ThreadCodePageScope;

// The code pages the thread can choose besides the default.
constexpr std::uint32_t kOtherCodePages[] = {874,   932,   936,   949,   950,   1250,  1251,  1253,
                                             1254,  1255,  1256,  1257,  1258,  28591, 28592, 28593,
                                             28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605};

// Checks how 8-bit text converts to UTF-16 and back under the code page of the calling thread.
// FromAnsi, ToAnsi and CodePageHolds take no code page argument, so a test first picks one through
// ThreadCodePageScope or SetThreadAnsiCodePage and then converts on the same thread. Tests that
// choose nothing expect Windows-1252, so a test that picks a page on the shared test thread does
// it through a scope. Threads started by a test set their page directly, since it ends with them.
TEST(AnsiText, EveryByteRoundTripsThroughUtf16) {
  std::string all;
  // Zero is left out because conversion stops at the first zero.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::u16string wide = FromAnsi(all);
  // 255 units for 255 bytes: even bytes to which Windows-1252 assigns no character, such as 0x81,
  // must each give one unit, or the way back would lose them.
  ASSERT_EQ(wide.size(), 255u);
  EXPECT_EQ(ToAnsi(AutomationString(wide)), all);
}

TEST(AnsiText, UsesWindows1252) {
  EXPECT_EQ(ThreadAnsiCodePage(), kCodePageWindows1252);
  EXPECT_EQ(FromAnsi("\x80\x93\x94\xE9\x9F"), u"\u20AC\u201C\u201D\u00E9\u0178");
  EXPECT_EQ(ToAnsi(AutomationString(u"\u20AC caf\u00E9")), "\x80 caf\xE9");
}

TEST(AnsiText, CharactersTheCodePageLacksBecomeTheDefaultCharacter) {
  EXPECT_EQ(ToAnsi(AutomationString(u"a\u2603b\u65E5")), "a?b?");
  EXPECT_EQ(ToAnsi(AutomationString(u"\U0001F600")), "?") << "a surrogate pair is one character";
  // The unpaired high surrogate is replaced alone; the x after it must not be swallowed as its
  // other half.
  EXPECT_EQ(ToAnsi(AutomationString(u"\xD800x")), "?x");
}

TEST(AnsiText, StopsAtTheFirstZeroAndTreatsNullAsEmpty) {
  // The explicit length 5 puts the zero and "cd" into the string. Built from the bare literal, it
  // would end at "ab" and the cut would go untested.
  EXPECT_EQ(ToAnsi(AutomationString(std::u16string(u"ab\0cd", 5))), "ab");
  EXPECT_EQ(ToAnsi(std::nullopt), "");
  EXPECT_EQ(FromAnsi(std::string("ab\0cd", 5)), u"ab");
  EXPECT_EQ(FromAnsi(""), u"");
}

TEST(AnsiText, EachFamilyReadsAndWritesItsOwnBytes) {
  for (const test::CodePageSample& sample : test::CodePageSamples()) {
    SCOPED_TRACE(sample.family);
    ThreadCodePageScope scope(sample.codePage);
    // Stops here if the page is refused, as the conversions below would otherwise run under the
    // previous one.
    ASSERT_TRUE(scope.accepted());
    EXPECT_EQ(ThreadAnsiCodePage(), sample.codePage);
    for (const test::CodePageText& t : sample.texts) {
      EXPECT_EQ(FromAnsi(t.bytes), t.text);
      EXPECT_EQ(ToAnsi(std::u16string_view(t.text)), t.bytes) << "written back byte for byte";
      EXPECT_TRUE(CodePageHolds(t.text));
    }
  }
}

TEST(AnsiText, EveryOtherCodePageConvertsBothWays) {
  for (std::uint32_t codePage : kOtherCodePages) {
    SCOPED_TRACE(codePage);
    EXPECT_TRUE(IsCodePageSupported(codePage));
    ThreadCodePageScope scope(codePage);
    ASSERT_TRUE(scope.accepted());
    EXPECT_EQ(FromAnsi("Plain text 123"), u"Plain text 123");
    EXPECT_EQ(ToAnsi(std::u16string_view(u"Plain text 123")), "Plain text 123");
    // A whole surrogate pair and a lone low surrogate each cost one '?': x, U+1F600, y, U+DC00, z
    // becomes x?y?z.
    EXPECT_EQ(ToAnsi(std::u16string_view(u"x\U0001F600y\xDC00z")), "x?y?z");
    EXPECT_EQ(FromAnsi(std::string("ab\0cd", 5)), u"ab");
  }
}

TEST(AnsiText, OtherCodePagesMarkWhatTheyLackAndCannotDecode) {
  // Holds two independent checks per code page: text is written and compared with bytes, and read
  // is decoded and compared with decoded. The two halves need not be each other's inverse.
  struct Case {
    std::uint32_t codePage;
    std::u16string text;
    std::string bytes;  // ToAnsi of text
    std::string read;
    std::u16string decoded;  // FromAnsi of read
  };
  // Losses show differently in each direction: '?' when writing, U+FFFD when reading. In the first
  // row U+0416 is written as 0xC6 while the accented e and U+65E5 become '?'; read back, 0xC6
  // gives U+0416 and 0x98 gives U+FFFD. Literals are split before a letter such as a, which would
  // otherwise be taken as another digit of the hex escape.
  const Case cases[] = {
      {1251, u"\u0416 caf\u00E9 \u65E5", "\xC6 caf? ?", "\xC6\x98", u"\u0416\uFFFD"},  // 0x98 is undefined
      {1253, u"\u03A9\u20AC\u0416", "\xD9\x80?", "\xAA\xD9", u"\uFFFD\u03A9"},
      {932, u"\u65E5\u0416\u00E9", "\x93\xFA\x84G?", "\x93", u"\uFFFD"},  // a lead byte without its trail
      {932, u"", "", "\x93\xFA" "a\x82", u"\u65E5a\uFFFD"},
      {28595, u"\u0416\u00E9", "\xB6?", "\xB6\xA0", u"\u0416\u00A0"},
      // No look-alikes: the yen sign, the overline, the minus sign and the
      // wave dash are not written as '\\', '~' or the signs they resemble.
      {932, u"\u00A5\u203E\u2212\u301C|\uFF5E\uFF0D\\", "????|\x81\x60\x81\x7C\\", "\\~", u"\\~"},
      {28591, u"\u20AC\u00A5", "?\xA5", "\x80", u"\u0080"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    ThreadCodePageScope scope(c.codePage);
    ASSERT_TRUE(scope.accepted());
    EXPECT_EQ(ToAnsi(std::u16string_view(c.text)), c.bytes);
    EXPECT_EQ(FromAnsi(c.read), c.decoded);
  }
}

TEST(AnsiText, CombiningMarksStayTheirOwnCharacters) {
  // Vietnamese and Hebrew text store marks as bytes after their letter; read
  // and written back, the bytes stay as they were.
  struct Case {
    std::uint32_t codePage;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {1258, "a\xEC" "b", u"a\u0301b"},
      {1258, "\xEA\xEC", u"\u00EA\u0301"},
      {1255, "\xF9\xD1", u"\u05E9\u05C1"},
      {1258, "abc", u"abc"},
  };
  for (const Case& c : cases) {
    ThreadCodePageScope scope(c.codePage);
    ASSERT_TRUE(scope.accepted());
    EXPECT_EQ(FromAnsi(c.bytes), c.text) << c.codePage;
    EXPECT_EQ(ToAnsi(std::u16string_view(c.text)), c.bytes) << c.codePage;
  }
  // Vietnamese letters the code page has no byte for are written as their
  // letter and tone mark.
  ThreadCodePageScope scope(1258);
  // U+1EBF is written as 0xEA for U+00EA and 0xEC for the acute U+0301. Reading does not join them
  // again, so the text comes back as two characters.
  EXPECT_EQ(ToAnsi(std::u16string_view(u"\u1EBF")), "\xEA\xEC");
  EXPECT_EQ(FromAnsi("\xEA\xEC"), u"\u00EA\u0301");
  EXPECT_FALSE(CodePageHolds(u"\u1EBF")) << "it reads back as two characters";
}

TEST(AnsiText, CodePageHoldsTellsWhetherTextSurvives) {
  EXPECT_TRUE(CodePageHolds(u"caf\u00E9 \u20AC"));
  // A real question mark is held, so finding '?' in the written bytes is not enough to call a text
  // lost.
  EXPECT_TRUE(CodePageHolds(u"what?"));
  EXPECT_TRUE(CodePageHolds(u""));
  EXPECT_TRUE(CodePageHolds(std::u16string_view(u"ok\0\u65E5", 4))) << "only the text before a zero counts";
  EXPECT_FALSE(CodePageHolds(u"\u65E5"));
  EXPECT_FALSE(CodePageHolds(u"\U0001F600"));
  EXPECT_FALSE(CodePageHolds(u"\xDCE9"));
  {
    // The block ends this scope before the one for 932 starts.
    ThreadCodePageScope scope(1251);
    EXPECT_TRUE(CodePageHolds(u"\u0416\u20AC"));
    EXPECT_FALSE(CodePageHolds(u"caf\u00E9"));
  }
  ThreadCodePageScope scope(932);
  EXPECT_TRUE(CodePageHolds(u"\u65E5\u672C \uFF5E"));
  // Code page 932 writes the yen sign as '?' and not as a backslash, so it does not survive.
  EXPECT_FALSE(CodePageHolds(u"\u00A5"));
}

TEST(AnsiText, UnknownCodePagesAreRefusedAndChangeNothing) {
  // Includes the numbers of UTF-16 (1200, 1201), UTF-7 (65000) and UTF-8 (65001), which are real
  // code pages but not 8-bit ones.
  const std::uint32_t refused[] = {0, 1, 1234, 1200, 1201, 12345, 65000, 65001, 0xFFFFFFFF};
  for (std::uint32_t codePage : refused) {
    EXPECT_FALSE(IsCodePageSupported(codePage)) << codePage;
    EXPECT_FALSE(SetThreadAnsiCodePage(codePage)) << codePage;
    EXPECT_EQ(ThreadAnsiCodePage(), kCodePageWindows1252);
    EXPECT_EQ(FromAnsi("\x80"), u"\u20AC");
  }
  ThreadCodePageScope scope(1251);
  // The same refusals again under 1251: the page in force must stay, not fall back to
  // Windows-1252.
  for (std::uint32_t codePage : refused) {
    EXPECT_FALSE(SetThreadAnsiCodePage(codePage)) << codePage;
    EXPECT_EQ(ThreadAnsiCodePage(), 1251u);
    EXPECT_EQ(FromAnsi("\xC6"), u"\u0416");
    EXPECT_EQ(ToAnsi(std::u16string_view(u"\u0416")), "\xC6");
  }
}

TEST(AnsiText, TheThreadCodePageAppliesOnlyToThatThread) {
  EXPECT_FALSE(SetThreadAnsiCodePage(65001)) << "UTF-8 is not an 8-bit code page here";
  EXPECT_EQ(ThreadAnsiCodePage(), kCodePageWindows1252);
  std::u16string otherThread;
  std::string otherThreadBytes;
  std::thread([&] {
    // A failed ASSERT leaves just the lambda; the two strings then stay empty and the comparisons
    // after the join fail as well.
    ASSERT_TRUE(SetThreadAnsiCodePage(kCodePageLatin1));
    otherThread = FromAnsi("\x80");
    otherThreadBytes = ToAnsi(std::u16string_view(u"\u0080\u20AC"));
  }).join();
  EXPECT_EQ(otherThread, u"\u0080");
  EXPECT_EQ(otherThreadBytes, "\x80?");
  EXPECT_EQ(FromAnsi("\x80"), u"\u20AC");
  // The mirror image of the other thread's result: Windows-1252 has a byte for the euro sign but
  // none for U+0080, Latin-1 the reverse.
  EXPECT_EQ(ToAnsi(std::u16string_view(u"\u0080\u20AC")), "?\x80");
  EXPECT_EQ(ThreadAnsiCodePage(), kCodePageWindows1252);
}

TEST(AnsiText, ThreadsConvertAtTheSameTimeInTheirOwnCodePages) {
  const auto& samples = test::CodePageSamples();
  // The workers count mismatches here and the test thread checks the sum once after joining them.
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int round = 0; round < 2; ++round) {
    for (const test::CodePageSample& sample : samples) {
      threads.emplace_back([&sample, &mismatches] {
        if (!SetThreadAnsiCodePage(sample.codePage)) ++mismatches;
        for (int i = 0; i < 500; ++i) {
          for (const test::CodePageText& t : sample.texts) {
            if (FromAnsi(t.bytes) != t.text || ToAnsi(std::u16string_view(t.text)) != t.bytes) ++mismatches;
          }
        }
      });
    }
    // These threads choose no page and must read in Windows-1252 while their neighbours use
    // others. A page shared by the process would show here as a mismatch.
    threads.emplace_back([&mismatches] {
      for (int i = 0; i < 500; ++i) {
        if (FromAnsi("\x80\xC6") != u"\u20AC\u00C6") ++mismatches;
      }
    });
  }
  // The threads hold references to samples and mismatches, so they must all end before the test
  // returns.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(ThreadAnsiCodePage(), kCodePageWindows1252);
}

}  // namespace
}  // namespace audioinfo
