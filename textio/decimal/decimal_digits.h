// The first step of decimal conversion: where the significant digits of a decimal number start,
// its leading nineteen of them as an integer, and the power of ten that places them.
//   "007.50"   -> leading 750, leadingCount 3, pointPosition 1, truncated false
//   "0.000123" -> leading 123, leadingCount 3, pointPosition -3
//   "00.000"   -> no significant digit: the number is zero whatever its exponent
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/decimal/decimal_to_float.h"

namespace textio {

// As many decimal digits as always fit a uint64_t: 10^19 - 1 < 2^64.
inline constexpr int kLeadingDigitsLimit = 19;

// The digits from the first nonzero one on, in two runs: the rest of the integer digits, then
// the fraction digits. Trailing zeros are kept.
struct SignificantDigits {
  const char* integerDigits = nullptr;
  size_t integerCount = 0;
  const char* fractionDigits = nullptr;
  size_t fractionCount = 0;
};

// The number is  0.d1 d2 d3 ... x 10^pointPosition  with d1 the first nonzero digit, and
// approximately  leading x 10^(pointPosition - leadingCount).
struct DecimalSummary {
  SignificantDigits digits;
  uint64_t leading = 0;       // the first leadingCount significant digits
  int leadingCount = 0;       // 0 when the number has no nonzero digit
  bool truncated = false;     // a nonzero digit follows the leading ones
  int64_t pointPosition = 0;  // meaningful only when leadingCount > 0
};

DecimalSummary summarizeDecimal(const DecimalText& number);

bool anyNonzeroDigit(const char* digit, const char* end);

}  // namespace textio
