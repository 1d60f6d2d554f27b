// The decimal samples' fast path: a plain run of digits with a point, as images hold real
// samples, converted exactly without the general tokeniser.
//   ‹1234.567› → 1234567 / 10^3    ‹.5› → 5 / 10    ‹12.› → 12 / 1    ‹-1.5›, ‹1.5e3› → not here
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

#include "textio/records/text_unit.h"
#include "textio/samples/character_classes.h"
#include "textio/samples/eight_digits.h"

namespace textio {

// The double operation must round once, to binary64, not to a wider type first.
static_assert(FLT_EVAL_METHOD == 0, "floating arithmetic must be evaluated in its own type");

inline constexpr double kPowersOfTenBelow8[8] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
inline constexpr uint64_t kWholePowersOfTenBelow8[8] = {1,      10,      100,       1'000,
                                                        10'000, 100'000, 1'000'000, 10'000'000};

// units / 10^k correctly rounded to binary32, for units < 10^14 and 0 <= k <= 7, or false.
// Both operands are exact doubles (below 2^53), so the one division rounds the exact quotient
// correctly to binary64. Rounding that once more to binary32 gives the correctly rounded
// binary32 value unless the double lies exactly halfway between two floats: every such halfway
// point is itself a double, so the exact quotient lies on the same side of each of them as its
// double does. The halfway case (the 29 bits below a float's last place are 1 then zeros; the
// quotients here, from 10^-7 to 10^14, are normal floats) is left to the exact path.
inline bool quotientToFloat(uint64_t units, int k, float& value) {
  double quotient = static_cast<double>(units) / kPowersOfTenBelow8[k];
  uint64_t bits;
  std::memcpy(&bits, &quotient, sizeof bits);
  constexpr uint64_t kBelowFloatPlace = (uint64_t{1} << 29) - 1;
  constexpr uint64_t kHalfFloatPlace = uint64_t{1} << 28;
  if ((bits & kBelowFloatPlace) == kHalfFloatPlace) return false;
  value = static_cast<float>(quotient);
  return true;
}

// At most seven digits, a point, at most seven digits (one digit at least in all) and a
// terminator, all within the sixteen characters at `position` of the current record. Stores the
// value and moves the position to the terminator; returns false, touching nothing, for anything
// else.
inline bool readPlainDecimal(TextUnit& unit, size_t position, float* destination) {
  if constexpr (!kChunksAreLittleEndian) return false;
  if (position + 16 > unit.recordLength) return false;
  const unsigned char* begin = unit.recordBytes + position;
  uint64_t chunk;
  std::memcpy(&chunk, begin, sizeof chunk);
  uint64_t wholeOffsets = digitOffsets(chunk);
  int wholeCount = countLeadingDigitOffsets(wholeOffsets);
  if (wholeCount == 8 || begin[wholeCount] != '.') return false;
  std::memcpy(&chunk, begin + wholeCount + 1, sizeof chunk);  // ends at most 16 characters in
  uint64_t fractionOffsets = digitOffsets(chunk);
  int fractionCount = countLeadingDigitOffsets(fractionOffsets);
  if (fractionCount == 8) return false;
  size_t end = static_cast<size_t>(wholeCount + 1 + fractionCount);  // at most 15
  if (end == 1 || !(kCharacterClasses[begin[end]] & kTerminator)) return false;
  uint64_t units;
  int digitCount = wholeCount + fractionCount;
  if (digitCount <= 8) {
    // Both runs side by side in one word, the point left out: one conversion of all digits.
    int unused = 8 * (8 - wholeCount);
    uint64_t whole = wholeCount == 0 ? 0 : (wholeOffsets << unused) >> unused;
    uint64_t joined = whole | (fractionOffsets << (8 * wholeCount));
    units = valueOfLeadingDigitOffsets(joined, digitCount);
  } else {
    units = valueOfLeadingDigitOffsets(wholeOffsets, wholeCount) *
                kWholePowersOfTenBelow8[fractionCount] +
            valueOfLeadingDigitOffsets(fractionOffsets, fractionCount);
  }
  float value;
  if (!quotientToFloat(units, fractionCount, value)) return false;
  *destination = value;
  unit.position = position + end;
  return true;
}

}  // namespace textio
