// Free-format text of a REAL: the shortest decimal digits that identify the 32-bit value, found in
// exact integer arithmetic, and the three layouts by decimal exponent.
//
//   1.0f        -> "1."             0.1f  -> "0.1"        1.0e-6f -> "0.000001"
//   12345678.0f -> "1.2345678E+7"   1e10f -> "1.E+10"     -0.0f   -> "-0."
#pragma once

#include <cstddef>

namespace textio {

// At most 9 digits: nine significant digits identify every 32-bit value.
inline constexpr int kMaxShortestDigits = 9;

// The value is digit[0].digit[1]digit[2]... x 10^exponent; digits are 0..9, the last one not 0.
struct ShortestDigits {
  char digit[kMaxShortestDigits + 1];
  int count;
  int exponent;
};

// For a finite, non-zero value; the sign is ignored.
ShortestDigits shortestDigits(float value);

// Longest free-format text: a sign, "0.", five zeros and nine digits.
inline constexpr size_t kFreeRealTextCapacity = 32;

// Writes the free-format text of any value (special values, signed zero included) and returns
// its length.
size_t renderFreeReal(float value, char* out);

}  // namespace textio
