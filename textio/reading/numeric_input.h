// INTEGER and REAL values of free-format input: their grammar, the integer range, the special
// spellings of reals, and the hand-over of a real's digits to decimalToFloat.
//   ‹007› → 7      ‹-2147483648› → integer overflow      ‹99999999999x› → bad integer
//   ‹1.5-3› → 0.0015   ‹1.5D2› → 150   ‹.› → 0.0   ‹-› → -0.0   ‹1e› → bad real
//   ‹-Infinity› → -inf   ‹nan(F)› → NaN with fraction 15   ‹nan()› → quiet NaN
#pragma once

#include <cstdint>
#include <cstring>

#include "textio/reading/list_input.h"
#include "textio/samples/eight_digits.h"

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
// a terminator, at `position` of the current record (which holds at least one character
// there). Stores it and moves the position to the terminator; returns false, touching
// nothing, for anything else.
inline bool readPlainReal(TextUnit& unit, size_t position, void* destination) {
  const unsigned char* begin = unit.recordBytes + position;
  size_t rest = unit.recordLength - position;
  uint32_t value = 0;
  size_t count = 0;
  if (kChunksAreLittleEndian && rest > 8) {
    // Eight characters and the one after them all lie in the record.
    uint64_t chunk;
    std::memcpy(&chunk, begin, sizeof chunk);
    count = static_cast<size_t>(countLeadingDigits(chunk));
    if (count == 0) return false;
    unsigned after = count < 8 ? static_cast<unsigned>(chunk >> (8 * count)) & 0xFF : begin[8];
    if (!(kCharacterClasses[after] & kTerminator)) return false;
    value = valueOfLeadingDigits(chunk, static_cast<int>(count));
  } else {
    while (count < rest && count < 8 && isDigit(begin[count])) {
      value = value * 10 + static_cast<uint32_t>(begin[count++] - '0');
    }
    if (count == 0 || (count < rest && !(kCharacterClasses[begin[count]] & kTerminator))) {
      return false;
    }
  }
  if (value > kLargestExactInteger) return false;
  unit.position = position + count;
  float real = static_cast<float>(value);
  std::memcpy(destination, &real, sizeof real);
  return true;
}

}  // namespace textio
