// INTEGER and REAL values of free-format input: their grammar, the integer range, the special
// spellings of reals, and the hand-over of a real's digits to decimalToFloat.
//   ‹007› → 7      ‹-2147483648› → integer overflow      ‹99999999999x› → bad integer
//   ‹1.5-3› → 0.0015   ‹1.5D2› → 150   ‹.› → 0.0   ‹-› → -0.0   ‹1e› → bad real
//   ‹-Infinity› → -inf   ‹nan(F)› → NaN with fraction 15   ‹nan()› → quiet NaN
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/decimal/decimal_to_float.h"
#include "textio/reading/list_input.h"
#include "textio/samples/eight_digits.h"

namespace textio {

// Both read the value whose first character, neither a terminator nor a mark, stands at the
// position of the current record; a number never runs past its record. They leave the
// character that ends the value put back; after a condition the source is stopped and the
// offending character has been taken.
ListValue readIntegerValue(CharacterSource& source, int32_t itemNumber);
ListValue readRealValue(CharacterSource& source, int32_t itemNumber);

// The mantissa of a real at `begin` of `record`, after its sign: the integer digits, which run up
// to `integerEnd`, then a point and the fraction digits, if a point follows. Points `number` at
// both runs (its fraction digits stay null where no point follows) and returns the index after
// the mantissa. The general REAL value and the read in halves's long plain decimals scan by this
// one function, so both hand decimalToFloat the same digits.
inline size_t scanMantissa(const unsigned char* record, size_t length, size_t begin,
                           size_t integerEnd, DecimalText& number) {
  number.integerDigits = reinterpret_cast<const char*>(record + begin);
  number.integerCount = integerEnd - begin;
  if (integerEnd == length || record[integerEnd] != '.') return integerEnd;
  size_t fraction = integerEnd + 1;
  size_t end = skipDigits(record, fraction, length);
  number.fractionDigits = reinterpret_cast<const char*>(record + fraction);
  number.fractionCount = end - fraction;
  return end;
}

}  // namespace textio
