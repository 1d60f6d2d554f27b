// Arithmetic on the fixed-size natural numbers of the exact conversion step.
#include "textio/decimal/big_integer.h"

#include "textio/failure_report.h"

namespace textio {

namespace {

using Wide = unsigned __int128;

// 5^27 is the largest power of five below 2^64.
constexpr int kLargestLimbPowerOfFive = 27;
constexpr uint64_t kLimbPowerOfFive = 7'450'580'596'923'828'125;

constexpr const char* kCapacityExceeded = "Big integer capacity exceeded";

// Grows the number by one top limb. When all kBigIntegerLimbs are in use it ends the run through
// internalFailure, so the array is never written past.
void appendLimb(BigInteger& number, uint64_t limb) {
  if (number.count == kBigIntegerLimbs) internalFailure(kCapacityExceeded);
  number.limbs[number.count++] = limb;
}

uint64_t smallPowerOfFive(int64_t exponent) {
  uint64_t power = 1;
  // Called only with exponents 1 to 26 from multiplyByPowerOfFive, so the product stays below
  // 2^64.
  for (int64_t i = 0; i < exponent; ++i) power *= 5;
  return power;
}

}  // namespace

BigInteger bigIntegerFrom(uint64_t value) {
  BigInteger number;
  // Zero keeps count 0, so the number never has a leading zero limb.
  if (value != 0) appendLimb(number, value);
  return number;
}

void multiplyAdd(BigInteger& number, uint64_t factor, uint64_t addend) {
  uint64_t carry = addend;
  for (int i = 0; i < number.count; ++i) {
    // This cannot overflow: (2^64 - 1)^2 + (2^64 - 1) < 2^128.
    Wide product = Wide{number.limbs[i]} * factor + carry;
    number.limbs[i] = static_cast<uint64_t>(product);
    carry = static_cast<uint64_t>(product >> 64);
  }
  if (carry != 0) appendLimb(number, carry);
}

void multiplyByPowerOfFive(BigInteger& number, int64_t exponent) {
  // For example, exponent 60 is two multiplications by 5^27, then one by 5^6.
  for (; exponent >= kLargestLimbPowerOfFive; exponent -= kLargestLimbPowerOfFive) {
    multiplyAdd(number, kLimbPowerOfFive, 0);
  }
  if (exponent > 0) multiplyAdd(number, smallPowerOfFive(exponent), 0);
}

void shiftLeft(BigInteger& number, int64_t bits) {
  if (number.count == 0) return;
  if (bits / 64 >= kBigIntegerLimbs) internalFailure(kCapacityExceeded);
  int limbShift = static_cast<int>(bits / 64);
  int partBits = static_cast<int>(bits % 64);
  // A zero partial shift is skipped because shifting a uint64_t by 64 bits is undefined.
  if (partBits != 0) {
    uint64_t spill = number.limbs[number.count - 1] >> (64 - partBits);
    for (int i = number.count - 1; i > 0; --i) {
      number.limbs[i] = (number.limbs[i] << partBits) | (number.limbs[i - 1] >> (64 - partBits));
    }
    number.limbs[0] <<= partBits;
    if (spill != 0) appendLimb(number, spill);
  }
  if (limbShift != 0) {
    if (number.count + limbShift > kBigIntegerLimbs) internalFailure(kCapacityExceeded);
    // Limbs are copied from the top down, so no limb is overwritten before it has been moved.
    for (int i = number.count - 1; i >= 0; --i) number.limbs[i + limbShift] = number.limbs[i];
    for (int i = 0; i < limbShift; ++i) number.limbs[i] = 0;
    number.count += limbShift;
  }
}

int compareBigIntegers(const BigInteger& left, const BigInteger& right) {
  // Comparing counts first is valid only because neither number has a leading zero limb.
  if (left.count != right.count) return left.count < right.count ? -1 : 1;
  for (int i = left.count - 1; i >= 0; --i) {
    if (left.limbs[i] != right.limbs[i]) return left.limbs[i] < right.limbs[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace textio
