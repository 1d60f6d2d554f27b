// The raster's samples as they usually stand, taken from separator to separator through a
// window of characters: one blank, then one to seven digits, or a plain decimal of at most seven
// digits either side of its point, then a blank.
//   ‹ 17 3 65535 › → 17, 3, 65535      ‹ 1234.567 .5 12. › → 1234.567, 0.5, 12
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textio/samples/digit_window.h"
#include "textio/samples/eight_digits.h"
#include "textio/samples/plain_decimal.h"

namespace textio {

// The window holds kDigitWindow characters, and the eight characters after the last separator
// in it are read as well: the window must lie kSampleWindowReach characters inside the record.
inline constexpr size_t kSampleWindowReach = kDigitWindow + 8;

// The value of the `count` digits (0 to 8) at `text`.
inline uint32_t valueOfDigitsAt(const unsigned char* text, size_t count) {
  if (count == 0) return 0;
  uint64_t chunk;
  std::memcpy(&chunk, text, sizeof chunk);
  return valueOfLeadingDigitOffsets(digitOffsets(chunk), static_cast<int>(count));
}

// Takes the samples whose separators lie in the window at `position`, which must be a blank
// kSampleWindowReach characters or more before the record's end, into `items` up to `end`.
// Returns the item after the last one taken. Stops at the first sample of another form (or
// whose end lies beyond the window), leaving `position` on the blank before it. Whole values of
// at most seven digits are exact as floats; decimals round once, as in plain_decimal.
inline float* readSamplesInWindow(const unsigned char* record, size_t& position, float* items,
                                  float* end) {
  if (record[position] != ' ') return items;
  size_t base = position;
  // The bit of the blank at `position` is dropped: each remaining bit ends a run of digits.
  uint64_t separators = nonDigitBits(record + base) & ~uint64_t{1};
  while (separators != 0 && items != end) {
    size_t next = base + static_cast<size_t>(std::countr_zero(separators));
    size_t wholeDigits = next - position - 1;
    separators &= separators - 1;
    float value;
    if (record[next] == ' ') {
      if (wholeDigits - 1 >= 7) return items;  // no digit, or more than seven
      value = static_cast<float>(valueOfDigitsAt(record + position + 1, wholeDigits));
    } else if (record[next] == '.' && separators != 0) {
      size_t point = next;
      next = base + static_cast<size_t>(std::countr_zero(separators));
      size_t fractionDigits = next - point - 1;
      separators &= separators - 1;
      if (record[next] != ' ' || wholeDigits > 7 || fractionDigits > 7 ||
          wholeDigits + fractionDigits == 0) {
        return items;
      }
      uint64_t units = uint64_t{valueOfDigitsAt(record + position + 1, wholeDigits)} *
                           kWholePowersOfTenBelow8[fractionDigits] +
                       valueOfDigitsAt(record + point + 1, fractionDigits);
      if (!quotientToFloat(units, static_cast<int>(fractionDigits), value)) return items;
    } else {
      return items;
    }
    *items++ = value;
    position = next;
  }
  return items;
}

}  // namespace textio
