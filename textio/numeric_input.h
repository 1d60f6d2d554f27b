// INTEGER and REAL values of free-format input: their grammar, the integer range, the special
// spellings of reals, and the hand-over of a real's digits to decimalToFloat.
//   ‹007› → 7      ‹-2147483648› → integer overflow      ‹99999999999x› → bad integer
//   ‹1.5-3› → 0.0015   ‹1.5D2› → 150   ‹.› → 0.0   ‹-› → -0.0   ‹1e› → bad real
//   ‹-Infinity› → -inf   ‹nan(F)› → NaN with fraction 15   ‹nan()› → quiet NaN
#pragma once

#include <cstdint>
#include <cstring>

#include "textio/list_input.h"

namespace textio {

// Both read the value whose first character, neither a terminator nor a mark, stands at the
// position of the current record; a number never runs past its record. They leave the
// character that ends the value put back; after a condition the source is stopped and the
// offending character has been taken.
ListValue readIntegerValue(CharacterSource& source, int32_t itemNumber);
ListValue readRealValue(CharacterSource& source, int32_t itemNumber);

// Every integer up to 2^24 is exact in binary32, so such a sample needs no rounding.
inline constexpr uint32_t kLargestExactInteger = 16'777'216;

// The samples' fast path: a plain run of at most eight digits worth at most 2^24, followed by
// a terminator, at the position of the current record. Stores it and leaves the terminator in
// place; returns false, touching nothing, for anything else.
inline bool readPlainReal(TextUnit& unit, void* destination) {
  const unsigned char* begin = unit.record + unit.position;
  const unsigned char* end = unit.record + unit.recordLength;
  const unsigned char* stop = end - begin > 8 ? begin + 8 : end;
  const unsigned char* p = begin;
  uint32_t value = 0;
  while (p < stop && static_cast<unsigned>(*p - '0') < 10) value = value * 10 + (*p++ - '0');
  if (p == begin || value > kLargestExactInteger) return false;
  if (p < end && !(kCharacterClasses[*p] & kTerminator)) return false;
  unit.position = static_cast<size_t>(p - unit.record);
  float real = static_cast<float>(value);
  std::memcpy(destination, &real, sizeof real);
  return true;
}

}  // namespace textio
