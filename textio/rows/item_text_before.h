// Free-format INTEGER items rendered backwards: each item, its separator first, is placed so
// that it ends where the item to its right begins. The row statement builds its record this way
// from the line feed to the first item, so every item's place is known before its text.
#pragma once

#include <cstdint>
#include <cstring>

#include "textio/writing/integer_text.h"

namespace textio {

// Any value: its digits, its sign, its separator, ending at `end`; returns the separator's place.
[[gnu::noinline]] inline unsigned char* renderAnyItemBefore(unsigned char* end, int32_t value) {
  char* first = renderDigitsBackwards(reinterpret_cast<char*>(end), integerMagnitude(value));
  if (value < 0) *--first = '-';
  *--first = ' ';
  return reinterpret_cast<unsigned char*>(first);
}

// The item of `value`, separator first, ending at `end`; returns the separator's place. A value
// of up to eight digits is stored as one word with its leading zeros, so the eight bytes before
// `end` are written whatever its length: the item to its left writes over the zeros.
inline unsigned char* renderItemBefore(unsigned char* end, int32_t value) {
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (magnitude >= kEightDigitLimit) return renderAnyItemBefore(end, value);
  uint64_t text = paddedEightDigitText(magnitude);
  std::memcpy(end - 8, &text, sizeof text);
  unsigned char* separator = end - 9 + paddingZeros(text);
  *separator = ' ';
  return separator;
}

}  // namespace textio
