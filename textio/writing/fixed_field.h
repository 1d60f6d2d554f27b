// REAL items under the Fw.d edit descriptor: the exact binary value rounded to d places (exact
// halves to even), the sign bit rule, special values, and fitting the text into w columns.
//
//   F8.3: 0.0625 -> "   0.062"   999.9996 -> "1000.000"   -0.0004 -> "  -0.000"
//   F8.3: 10000.0 -> "********"  F4.3: 0.5 -> ".500"       F4.3: -0.0 -> ".000"
#pragma once

#include <cstdint>

namespace textio {

// Fills exactly `width` bytes at `field` (width >= 1, fractionDigits >= 0).
void renderFixedField(float value, int32_t width, int32_t fractionDigits, char* field);

}  // namespace textio
