/*
 * Works on the magnitudes as unsigned numbers and puts the sign back last, so that rounding is
 * symmetric about zero.
 */
#include "platform/muldiv.h"

#include <limits>

namespace audioinfo {

std::int32_t MulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator) {
  if (denominator == 0) return -1;
  std::int64_t product = std::int64_t{number} * numerator;
  std::int64_t divisor = denominator;
  bool negative = (product < 0) != (divisor < 0);
  std::uint64_t absProduct = product < 0 ? 0 - static_cast<std::uint64_t>(product) : static_cast<std::uint64_t>(product);
  std::uint64_t absDivisor = divisor < 0 ? 0 - static_cast<std::uint64_t>(divisor) : static_cast<std::uint64_t>(divisor);
  // Adding half the divisor first rounds to nearest: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 gives
  // the same 4, returned as -4.
  std::uint64_t quotient = (absProduct + absDivisor / 2) / absDivisor;
  if (quotient > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return -1;
  auto result = static_cast<std::int32_t>(quotient);
  return negative ? -result : result;
}

}  // namespace audioinfo
