// Fixed-size natural numbers in 64-bit limbs for the exact step of decimal conversion: built
// from digits, multiplied by powers of five, shifted by powers of two, and compared.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

// The exact step compares at most 113 significant digits times 5^38 times 2^188 with a
// 25-bit odd number times 5^158 times 2^261: both stay below 2^660, so 11 limbs would do.
inline constexpr int kBigIntegerLimbs = 12;

struct BigInteger {
  uint64_t limbs[kBigIntegerLimbs];  // least significant first; only `count` of them are used
  int count = 0;                     // no leading zero limb; 0 is the number 0
};

BigInteger bigIntegerFrom(uint64_t value);
// number = number * factor + addend
void multiplyAdd(BigInteger& number, uint64_t factor, uint64_t addend);
void multiplyByPowerOfFive(BigInteger& number, int64_t exponent);
void shiftLeft(BigInteger& number, int64_t bits);
// -1, 0 or 1 as left is below, equal to or above right.
int compareBigIntegers(const BigInteger& left, const BigInteger& right);

}  // namespace textio
