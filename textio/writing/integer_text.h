// Decimal text of 32-bit integers, built from the last digit backwards straight into the room the
// caller gives; two digits at a time from a table of the hundred digit pairs. No allocation.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace textio {

// "00" "01" ... "99": the two digits of each value below one hundred.
inline constexpr char kDigitPairs[201] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline constexpr uint32_t kPowersOfTen32[10] = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};

// The digits of an INTEGER item's magnitude; -2147483648 has the magnitude 2147483648.
inline uint32_t integerMagnitude(int32_t value) {
  return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

// Number of decimal digits of `value`; zero is counted as one. bitWidth * 1233 >> 12 is
// floor(bits * log10(2)) for bits 1..32, one less than the digit count or equal to it; the table
// decides.
inline int decimalDigitCount(uint32_t value) {
  value |= 1u;
  int guess = (std::bit_width(value) * 1233) >> 12;
  return guess + (value >= kPowersOfTen32[guess] ? 1 : 0);
}

// Writes the digits of `value` so that the last one is at end[-1]; returns the first one.
inline char* renderDigitsBackwards(char* end, uint32_t value) {
  while (value >= 100) {
    uint32_t pair = (value % 100) * 2;
    value /= 100;
    end -= 2;
    end[0] = kDigitPairs[pair];
    end[1] = kDigitPairs[pair + 1];
  }
  if (value >= 10) {
    end -= 2;
    end[0] = kDigitPairs[value * 2];
    end[1] = kDigitPairs[value * 2 + 1];
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

// Length of the free-format text of `value`: "-" for negatives, then the digits.
inline size_t integerTextLength(int32_t value) {
  return (value < 0 ? 1 : 0) + static_cast<size_t>(decimalDigitCount(integerMagnitude(value)));
}

// Writes the text of `value` into exactly integerTextLength(value) bytes at `room`.
inline void renderIntegerText(char* room, size_t length, int32_t value) {
  char* first = renderDigitsBackwards(room + length, integerMagnitude(value));
  if (value < 0) first[-1] = '-';
}

// The four characters of every value below 10,000, leading zeros included, the first character
// in the lowest byte: "0000" to "9999".
inline constexpr auto kFourDigitTexts = [] {
  std::array<uint32_t, 10'000> texts{};
  for (uint32_t value = 0; value < 10'000; ++value) {
    uint32_t text = 0;
    for (uint32_t rest = value, shift = 24, n = 0; n < 4; ++n, rest /= 10, shift -= 8) {
      text |= ('0' + rest % 10) << shift;
    }
    texts[value] = text;
  }
  return texts;
}();

inline constexpr uint32_t kEightDigitLimit = 100'000'000;

// The eight characters of a value below kEightDigitLimit, leading zeros included, as one
// little-endian word: the first character in the lowest byte.
inline uint64_t paddedEightDigitText(uint32_t value) {
  return kFourDigitTexts[value / 10'000] |
         (static_cast<uint64_t>(kFourDigitTexts[value % 10'000]) << 32);
}

// The leading zeros of such a word that are not the value's own digits: at most seven, so that
// zero keeps its one digit. Each '0' becomes a zero byte, except the last character, which
// never becomes zero ('0' to '9' are 0x30 to 0x39).
inline int paddingZeros(uint64_t paddedText) {
  return std::countr_zero(paddedText ^ 0xB030'3030'3030'3030) / 8;
}

// The text of a value below kEightDigitLimit as one little-endian word: its characters from the
// lowest byte up, then zero bytes; `length` receives the digit count (1 for zero).
inline uint64_t eightDigitText(uint32_t value, size_t& length) {
  uint64_t text = paddedEightDigitText(value);
  int leadingZeros = paddingZeros(text);
  length = static_cast<size_t>(8 - leadingZeros);
  return text >> (8 * leadingZeros);
}

}  // namespace textio
