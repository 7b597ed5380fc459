/*
 * Checks over one table of operands that MulDiv gives a * b / c to the nearest integer, with
 * halves away from zero, and -1 if c is zero or the result exceeds 32 bits.
 */
#include <gtest/gtest.h>

#include "platform/muldiv.h"

namespace audioinfo {
namespace {

TEST(MulDiv, RoundsHalvesAwayFromZeroAndFailsWithMinusOne) {
  struct Case {
    std::int32_t a, b, c, result;
  };
  // The product may exceed 32 bits if the quotient fits: 2147483647 * 2 / 2 works, but divided by
  // 1 it gives -1.
  const Case cases[] = {
      {1000, 441001, 44100, 10000}, {1000, 441023, 44100, 10001}, {1000, 1152000, 44100, 26122},
      {1, 3, 2, 2},                 {-1, 3, 2, -2},               {1, -3, 2, -2},
      {1, 3, -2, -2},               {-1, -3, 2, 2},               {1, 1, 0, -1},
      {2147483647, 2, 1, -1},       {2147483647, 2, 2, 2147483647}, {0, 5, 7, 0},
      {1000, 2147483647, 1000, 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

}  // namespace
}  // namespace audioinfo
