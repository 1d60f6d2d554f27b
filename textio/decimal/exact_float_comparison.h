// The exact step of decimal conversion: the candidate's rounding midpoint compared with the
// decimal number in big-integer arithmetic.
#pragma once

#include <cstdint>

#include "textio/decimal/decimal_digits.h"

namespace textio {

// Significant digits beyond this many change the result only through whether any of them is
// nonzero. Every midpoint between neighbouring binary32 values is a multiple of 10^h with
// h = min(0, its binary exponent) >= -150, while a number that rounds near it lies below
// 10^pointPosition; the first pointPosition - h digits therefore fix the number's position
// against the midpoint up to a tie, and pointPosition - h is largest, 113, for the values below
// 2^-125 (pointPosition -37, h -150).
inline constexpr int64_t kSignificantDigitsThatMatter = 113;

// The correctly rounded magnitude bits, given a candidate with candidate <= value < candidate
// plus one unit in the last place (its bit pattern plus one).
uint32_t settleByExactComparison(const DecimalSummary& summary, uint32_t candidate);

}  // namespace textio
