// The first fast path of decimal conversion: a short decimal converted with one float operation.
//   "123.456" -> 123456 / 10^3,  "25e7" -> 25 x 10^7
#pragma once

#include "textio/decimal/decimal_digits.h"

namespace textio {

// Stores the magnitude and returns true when the summary is a whole number up to 2^24 times a
// power of ten from 10^-10 to 10^10; returns false otherwise.
bool convertSmallDecimal(const DecimalSummary& summary, float& magnitude);

}  // namespace textio
