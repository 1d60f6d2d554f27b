// A minimal split of a decimal text such as "-12.5e-3" into the DecimalText the conversion
// takes, for tests, fuzz targets and benchmarks; the reader's grammar is not repeated here.
#pragma once

#include <cstdint>
#include <string_view>

#include "textio/decimal/decimal_to_float.h"

namespace textio {

inline bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// sign? digits* ('.' digits*)? ([eE] sign? digits+)?  The exponent saturates like the reader's.
inline DecimalText splitDecimal(std::string_view text) {
  DecimalText number;
  size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) number.negative = text[at++] == '-';
  number.integerDigits = text.data() + at;
  while (at < text.size() && isDecimalDigit(text[at])) ++at;
  number.integerCount = static_cast<size_t>(text.data() + at - number.integerDigits);
  if (at < text.size() && text[at] == '.') ++at;
  number.fractionDigits = text.data() + at;
  while (at < text.size() && isDecimalDigit(text[at])) ++at;
  number.fractionCount = static_cast<size_t>(text.data() + at - number.fractionDigits);
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negativeExponent = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
      negativeExponent = text[at++] == '-';
    int64_t exponent = 0;
    for (; at < text.size() && isDecimalDigit(text[at]); ++at) {
      exponent = exponent > kExponentSaturation / 10 ? kExponentSaturation + 1
                                                     : exponent * 10 + (text[at] - '0');
    }
    if (exponent > kExponentSaturation) exponent = kExponentSaturation;
    number.exponent = negativeExponent ? -exponent : exponent;
  }
  return number;
}

}  // namespace textio
