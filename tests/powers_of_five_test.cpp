// The powers-of-five table of decimal conversion, checked entry by entry against the powers
// recomputed in big-integer arithmetic: each entry is floor(5^q / 2^binaryExponent) with its
// top bit set.
#include <gtest/gtest.h>

#include "textio/decimal/big_integer.h"
#include "textio/decimal/powers_of_five_table.h"

namespace textio {
namespace {

// entry + addend, the entry's high word being nonzero.
BigInteger entryValue(const PowerOfFive& entry, uint64_t addend) {
  BigInteger number = bigIntegerFrom(entry.high);
  shiftLeft(number, 64);
  number.limbs[0] = entry.low;
  multiplyAdd(number, 1, addend);
  return number;
}

TEST(PowersOfFiveTable, EntriesAreTruncatedPowers) {
  for (int q = kSmallestPowerOfFive; q <= kLargestPowerOfFive; ++q) {
    const PowerOfFive& entry = kPowersOfFive[q - kSmallestPowerOfFive];
    SCOPED_TRACE(q);
    ASSERT_NE(entry.high >> 63, 0u);
    BigInteger below = entryValue(entry, 0);
    BigInteger above = entryValue(entry, 1);
    // 5^q x 2^-binaryExponent = 5^q x 2^-e lies in [entry, entry + 1): scale both sides to
    // whole numbers, moving 5^-q and 2^e to the other side as needed.
    BigInteger power = bigIntegerFrom(1);
    int64_t entryTwos = entry.binaryExponent;
    if (q >= 0) {
      multiplyByPowerOfFive(power, q);
    } else {
      multiplyByPowerOfFive(below, -q);
      multiplyByPowerOfFive(above, -q);
    }
    if (entryTwos < 0) {
      shiftLeft(power, -entryTwos);
    } else {
      shiftLeft(below, entryTwos);
      shiftLeft(above, entryTwos);
    }
    EXPECT_LE(compareBigIntegers(below, power), 0);
    EXPECT_LT(compareBigIntegers(power, above), 0);
    if (q >= 0) {
      EXPECT_EQ(compareBigIntegers(below, power), 0) << "exact for q >= 0";
    }
  }
}

}  // namespace
}  // namespace textio
