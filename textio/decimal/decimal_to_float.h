// Correctly rounded conversion of a decimal number to IEEE 754 binary32, ties to even, however
// many digits it has: a fast path from the leading digits with an error bound, and an exact
// big-integer comparison when the bound does not decide the rounding.
//   "0.1"          -> 0x3DCCCCCD
//   "16777217"     -> 16777216
//   "1e99999999999999999999" -> +inf (exponent saturated by the grammar)
//   "-0e999999"    -> -0.0 (no nonzero digit: zero with its sign, whatever the exponent)
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

// Bounds of the explicit exponent as the grammar hands it over: it saturates there, so that
// adding any record's worth of digit positions can never overflow 64 bits.
inline constexpr int64_t kExponentSaturation = 1'000'000'000'000'000'000;

// The decimal number  (integer digits . fraction digits) x 10^exponent. Digits are ASCII '0'..'9'
// and may include any number of leading or trailing zeros; either part may be empty.
struct DecimalText {
  const char* integerDigits = nullptr;
  size_t integerCount = 0;
  const char* fractionDigits = nullptr;
  size_t fractionCount = 0;
  int64_t exponent = 0;  // within +-kExponentSaturation
  bool negative = false;
};

float decimalToFloat(const DecimalText& number);

}  // namespace textio
