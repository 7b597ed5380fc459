// MulDiv as Windows computes it: a*b/c with a 64-bit product, the quotient
// rounded to nearest with halves away from zero; -1 when c is 0 or the
// quotient leaves the 32-bit range.
#pragma once

#include <cstdint>

namespace audioinfo {

std::int32_t MulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator);

}  // namespace audioinfo
