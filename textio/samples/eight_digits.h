// Eight characters at a time: how many decimal digits a chunk of a record starts with, and
// their value, without a branch per digit. The chunk's first character is its lowest byte.
//   "12345 67" -> 5 digits, 12345      "x1234567" -> 0 digits
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace textio {

inline constexpr bool kChunksAreLittleEndian = std::endian::native == std::endian::little;

inline constexpr uint64_t kEachByte = 0x0101'0101'0101'0101;

// Both steps work on the digit offsets of a chunk (chunk - '0' in every byte). A byte is a
// digit when its offset is below 10, that is when neither the offset nor the offset plus 0x76
// reaches 0x80. A borrow or carry out of a byte can only disturb bytes after the first that is
// not a digit.
inline uint64_t digitOffsets(uint64_t chunk) { return chunk - 0x30 * kEachByte; }

inline int countLeadingDigitOffsets(uint64_t offsets) {
  uint64_t notDigit = (offsets | (offsets + 0x76 * kEachByte)) & (0x80 * kEachByte);
  return notDigit == 0 ? 8 : std::countr_zero(notDigit) / 8;
}

// The value of the first `count` (1 to 8) offsets, all digits. Shifting them to the top puts
// zeros in front; borrows from the bytes after them are shifted out.
inline uint32_t valueOfLeadingDigitOffsets(uint64_t offsets, int count) {
  uint64_t digits = offsets << (8 * (8 - count));
  digits = digits * 10 + (digits >> 8);  // pairs: byte 2k holds the value of digits 2k, 2k+1
  uint64_t pairs = digits & 0x0000'00FF'0000'00FF;
  uint64_t nextPairs = (digits >> 16) & 0x0000'00FF'0000'00FF;
  // 100 x pair(0) + pair(1) in the high half from the low pairs, and
  // 1,000,000 x pair(0) + 10,000 x pair(1) + 100 x pair(2) + pair(3) over both.
  return static_cast<uint32_t>(
      (pairs * (100 + (1'000'000ull << 32)) + nextPairs * (1 + (10'000ull << 32))) >> 32);
}

inline int countLeadingDigits(uint64_t chunk) {
  return countLeadingDigitOffsets(digitOffsets(chunk));
}

inline uint32_t valueOfLeadingDigits(uint64_t chunk, int count) {
  return valueOfLeadingDigitOffsets(digitOffsets(chunk), count);
}

// The index of the first character at or after `index` that is not a digit, or `end`.
inline size_t skipDigits(const unsigned char* text, size_t index, size_t end) {
  if constexpr (kChunksAreLittleEndian) {
    while (end - index >= 8) {
      uint64_t chunk;
      std::memcpy(&chunk, text + index, sizeof chunk);
      int count = countLeadingDigits(chunk);
      index += static_cast<size_t>(count);
      if (count < 8) return index;
    }
  }
  while (index < end && static_cast<unsigned>(text[index] - '0') < 10) ++index;
  return index;
}

}  // namespace textio
