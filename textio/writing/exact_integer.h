// Multi-precision unsigned integers in 64-bit limbs for the exact REAL conversions, the table of
// powers of five they scale by, and the taking of decimal digits off an exact quotient.
//
// Every quantity of both conversions stays below 2^160: the largest is ten times the remainder or
// the interval end over the scale 2^151 of the smallest subnormal (the remainder is below ten
// times its scale), so three limbs leave room; the exhaustive checks run every 32-bit value.
#pragma once

#include <bit>
#include <cstdint>

namespace textio {

inline constexpr int kExactLimbs = 3;

// A finite 32-bit value's magnitude as significand * 2^exponent: the 24-bit significand with its
// hidden bit for normal values, the stored 23 bits for subnormal ones (exponent -149).
struct BinaryMagnitude {
  uint64_t significand;
  int exponent;
  uint32_t biasedExponent;  // the stored field: 0 for zero and subnormal values
};

inline BinaryMagnitude binaryMagnitude(float value) {
  uint32_t bits = std::bit_cast<uint32_t>(value) & 0x7fff'ffffu;
  BinaryMagnitude m{bits & 0x7f'ffffu, -149, bits >> 23};
  if (m.biasedExponent != 0) {
    m.significand |= uint64_t{1} << 23;
    m.exponent = static_cast<int>(m.biasedExponent) - 150;
  }
  return m;
}

struct ExactInteger {
  uint64_t limb[kExactLimbs] = {};  // least significant first
};

// 5^0 .. 5^kMaxExactPowerOfFive in two limbs each (5^55 < 2^128). The conversions need up to 5^46:
// the decimal exponents of 32-bit values run from -45 to 38, one more for the scaling estimate.
inline constexpr int kMaxExactPowerOfFive = 55;

struct ExactPowerOfFive {
  uint64_t low;
  uint64_t high;
};

// The table generator: each entry is five times the one before, carried into the high limb.
constexpr auto makeExactPowersOfFive() {
  struct Table {
    ExactPowerOfFive entry[kMaxExactPowerOfFive + 1];
  } table{};
  unsigned __int128 value = 1;
  for (int k = 0; k <= kMaxExactPowerOfFive; ++k) {
    table.entry[k] = {static_cast<uint64_t>(value), static_cast<uint64_t>(value >> 64)};
    value *= 5;
  }
  return table;
}
inline constexpr auto kExactPowersOfFive = makeExactPowersOfFive();

// floor(x * log10(2)), the decimal exponent of 2^x, as (x * 78913) >> 18 (an arithmetic shift):
// exact for -160 <= x <= 160, which covers every binary exponent of a 32-bit value (a test checks
// each one against the powers of ten).
inline constexpr int kLog10OfPowerOfTwoRange = 160;
constexpr int floorLog10OfPowerOfTwo(int x) { return (x * 78913) >> 18; }

inline ExactInteger exactFrom(uint64_t value) {
  ExactInteger result;
  result.limb[0] = value;
  return result;
}

inline bool isZero(const ExactInteger& a) {
  uint64_t any = 0;
  for (uint64_t limb : a.limb) any |= limb;
  return any == 0;
}

// -1, 0 or 1 as a is below, equal to or above b.
inline int compare(const ExactInteger& a, const ExactInteger& b) {
  for (int i = kExactLimbs - 1; i >= 0; --i) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  }
  return 0;
}

inline ExactInteger sum(const ExactInteger& a, const ExactInteger& b) {
  ExactInteger result;
  unsigned carry = 0;
  for (int i = 0; i < kExactLimbs; ++i) {
    unsigned __int128 limb = static_cast<unsigned __int128>(a.limb[i]) + b.limb[i] + carry;
    result.limb[i] = static_cast<uint64_t>(limb);
    carry = static_cast<unsigned>(limb >> 64);
  }
  return result;
}

// a - b for a >= b.
inline void subtract(ExactInteger& a, const ExactInteger& b) {
  uint64_t borrow = 0;
  for (int i = 0; i < kExactLimbs; ++i) {
    uint64_t take = b.limb[i] + borrow;
    uint64_t next = (take < borrow || a.limb[i] < take) ? 1 : 0;
    a.limb[i] -= take;
    borrow = next;
  }
}

inline void shiftLeft(ExactInteger& a, int bits) {
  int limbs = bits / 64;
  int rest = bits % 64;
  for (int i = kExactLimbs - 1; i >= 0; --i) {
    uint64_t high = i - limbs >= 0 ? a.limb[i - limbs] : 0;
    uint64_t low = i - limbs - 1 >= 0 ? a.limb[i - limbs - 1] : 0;
    a.limb[i] = rest == 0 ? high : (high << rest) | (low >> (64 - rest));
  }
}

inline void multiplySmall(ExactInteger& a, uint64_t factor) {
  uint64_t carry = 0;
  for (uint64_t& limb : a.limb) {
    unsigned __int128 product = static_cast<unsigned __int128>(limb) * factor + carry;
    limb = static_cast<uint64_t>(product);
    carry = static_cast<uint64_t>(product >> 64);
  }
}

// result += a * factor * 2^(64 * offset); the product stays within the limbs (see above).
inline void addProduct(ExactInteger& result, const ExactInteger& a, uint64_t factor, int offset) {
  uint64_t carry = 0;
  for (int i = 0; i + offset < kExactLimbs; ++i) {
    unsigned __int128 t =
        static_cast<unsigned __int128>(a.limb[i]) * factor + result.limb[i + offset] + carry;
    result.limb[i + offset] = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
  }
}

// a * 5^k for 0 <= k <= kMaxExactPowerOfFive.
inline void multiplyPowerOfFive(ExactInteger& a, int k) {
  const ExactPowerOfFive& p = kExactPowersOfFive.entry[k];
  ExactInteger result;
  addProduct(result, a, p.low, 0);
  if (p.high != 0) addProduct(result, a, p.high, 1);
  a = result;
}

// a * 10^k for 0 <= k <= kMaxExactPowerOfFive.
inline void multiplyPowerOfTen(ExactInteger& a, int k) {
  multiplyPowerOfFive(a, k);
  shiftLeft(a, k);
}

// The exact quotient remainder / scale, below 1 between digits: each digit is the integer part of
// ten times it. A scale that is a power of two gives its digit by shifting; any other by comparing
// with the multiples 1 to 9 of the scale, so no division takes place.
struct DigitQuotient {
  ExactInteger remainder;
  ExactInteger scale;
  int scaleShift = -1;        // log2 of the scale when it is a power of two, else -1
  ExactInteger multiple[10];  // multiple[j] = j * scale, when scaleShift is -1
};

// Call once remainder and scale are set, before the first digit.
inline void prepareDigits(DigitQuotient& q) {
  int bits = 0;
  int topLimb = -1;
  for (int i = 0; i < kExactLimbs; ++i) {
    if (q.scale.limb[i] != 0) {
      bits += std::popcount(q.scale.limb[i]);
      topLimb = i;
    }
  }
  if (bits == 1) {
    q.scaleShift = topLimb * 64 + std::countr_zero(q.scale.limb[topLimb]);
    return;
  }
  q.scaleShift = -1;
  q.multiple[0] = ExactInteger{};
  for (int j = 1; j < 10; ++j) q.multiple[j] = sum(q.multiple[j - 1], q.scale);
}

// Multiplies the remainder by ten and takes off the next decimal digit.
inline int takeDigit(DigitQuotient& q) {
  multiplySmall(q.remainder, 10);
  if (q.scaleShift >= 0) {
    int limb = q.scaleShift / 64;
    int offset = q.scaleShift % 64;
    uint64_t bits = q.remainder.limb[limb] >> offset;
    if (offset != 0 && limb + 1 < kExactLimbs) bits |= q.remainder.limb[limb + 1] << (64 - offset);
    for (int i = limb + 1; i < kExactLimbs; ++i) q.remainder.limb[i] = 0;
    q.remainder.limb[limb] &= offset == 0 ? 0 : (~uint64_t{0} >> (64 - offset));
    return static_cast<int>(bits & 15);
  }
  // The largest multiple not above the remainder, by halving the range 0..9.
  int low = 0;
  int high = 9;
  while (low < high) {
    int middle = (low + high + 1) / 2;
    if (compare(q.multiple[middle], q.remainder) <= 0) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  subtract(q.remainder, q.multiple[low]);
  return low;
}

}  // namespace textio
