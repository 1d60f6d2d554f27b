// The exact arithmetic under both REAL conversions: the table of powers of five against its
// recomputation, and the decimal-exponent shortcut over its whole stated range.
#include "textio/writing/exact_integer.h"

#include <gtest/gtest.h>

#include <string>

#include "shortest_digits_reference.h"

namespace textio {
namespace {

TEST(ExactPowersOfFive, TableMatchesRecomputation) {
  for (int k = 0; k <= kMaxExactPowerOfFive; ++k) {
    unsigned __int128 entry =
        (static_cast<unsigned __int128>(kExactPowersOfFive.entry[k].high) << 64) |
        kExactPowersOfFive.entry[k].low;
    EXPECT_EQ(reference::toDecimal(entry), reference::powerOfFiveDecimal(k)) << k;
  }
}

// j = floorLog10OfPowerOfTwo(x) must satisfy 10^j <= 2^x < 10^(j+1); for negative x both sides
// are turned over: 2^-x <= 10^-j and 10^(-j-1) < 2^-x.
TEST(DecimalExponentShortcut, ExactOverItsRange) {
  for (int x = -kLog10OfPowerOfTwoRange; x <= kLog10OfPowerOfTwoRange; ++x) {
    int j = floorLog10OfPowerOfTwo(x);
    ExactInteger power = exactFrom(1);
    shiftLeft(power, x >= 0 ? x : -x);
    ExactInteger lower = exactFrom(1);
    ExactInteger upper = exactFrom(1);
    if (x >= 0) {
      multiplyPowerOfTen(lower, j);
      multiplyPowerOfTen(upper, j + 1);
      EXPECT_LE(compare(lower, power), 0) << x;
      EXPECT_LT(compare(power, upper), 0) << x;
    } else {
      multiplyPowerOfTen(lower, -j);
      multiplyPowerOfTen(upper, -j - 1);
      EXPECT_LE(compare(power, lower), 0) << x;
      EXPECT_LT(compare(upper, power), 0) << x;
    }
  }
}

// Digits taken off a quotient whose scale is a power of two (also one beyond the first limb) and
// off quotients whose scale is not, by the multiples of the scale.
TEST(DigitQuotient, BothWaysOfTakingDigits) {
  struct Case {
    uint64_t remainder;
    uint64_t scale;
    int scaleShift;
    const char* digits;
  };
  const Case cases[] = {
      {1, 1, 3, "125"},
      {3, 1, 10, "0029296875"},
      {1, 1, 100, "0000000000000000000000000000007888609052"},
      {1, 3, 0, "3333333333"},
      {5, 3, 70, "0000000000000000000014117215787571672317"},
      {(uint64_t{1} << 63) + 7, ~uint64_t{0}, 0, "500000000000000000406575814682"},
  };
  for (const Case& c : cases) {
    DigitQuotient q;
    q.remainder = exactFrom(c.remainder);
    q.scale = exactFrom(c.scale);
    shiftLeft(q.scale, c.scaleShift);
    prepareDigits(q);
    std::string digits;
    while (digits.size() < std::string(c.digits).size()) {
      digits += static_cast<char>('0' + takeDigit(q));
    }
    EXPECT_EQ(digits, c.digits) << c.remainder << "/" << c.scale << "*2^" << c.scaleShift;
  }
}

}  // namespace
}  // namespace textio
