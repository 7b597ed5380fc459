// Numbers at the start of tag texts.
#include "platform/text/numbers.h"

#include <gtest/gtest.h>

namespace audioinfo {
namespace {

// Checks that ParseLeadingInteger skips white space, takes a sign and digits, gives 0 when no
// number starts the text, and stops at the nearest 32-bit limit when the number is too large.
TEST(ParseLeadingInteger, ReadsTheNumberAtTheStart) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  for (Case c : {Case{"1999-05-01", 1999}, Case{"12/14", 12}, Case{"  -42x", -42}, Case{"+7", 7},
                 Case{"abc", 0}, Case{"", 0}, Case{"-", 0}, Case{" \t\n5", 5}, Case{"May 2003", 0},
                 Case{"99999999999", 2147483647}, Case{"-99999999999", -2147483647 - 1},
                 Case{"2147483647", 2147483647}, Case{"-2147483648", -2147483647 - 1}}) {
    EXPECT_EQ(ParseLeadingInteger(c.text), c.value) << c.text;
  }
}

}  // namespace
}  // namespace audioinfo
