// The second fast path of decimal conversion: the leading digits times a 128-bit power of five,
// taken when the error bound of the product decides the rounding to binary32.
#pragma once

#include <cstdint>

namespace textio {

struct FloatApproximation {
  uint32_t bits = 0;     // the magnitude's bit pattern; when undecided, rounded toward zero
  bool decided = false;  // false: the exact value lies within half a unit of a rounding midpoint
};

// The magnitude  W x 10^powerOfTen  where W is `leading`, or when `truncated` a number with
// leading <= W < leading + 1.
// Preconditions: leading >= 1; kSmallestPowerOfFive <= powerOfTen <= kLargestPowerOfFive;
// truncated only with leading >= 10^18.
// When undecided, the exact value lies in [bits, bits + one unit in the last place).
FloatApproximation approximateFloat(uint64_t leading, int64_t powerOfTen, bool truncated);

}  // namespace textio
