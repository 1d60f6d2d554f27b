// Decimal conversion against std::from_chars<float> on generated texts: random decimals, long
// mantissas, texts at and around the midpoints between neighbouring floats, the shortest and
// nine-digit forms of random floats, and large integers. Counts scale with
// VANTOR_DIFFERENTIAL_SCALE; every category must show zero differences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/decimal_strings.h"
#include "tests/split_decimal.h"
#include "textio/decimal/decimal_to_float.h"

namespace textio {
namespace {

// Only the first ten mismatches of a test are reported one by one; later ones still raise the
// tally that expectNoDifferences checks.
constexpr int kReportedDifferences = 10;

struct Tally {
  uint64_t checked = 0;
  uint64_t differences = 0;
};

void check(const std::string& text, Tally& tally) {
  uint32_t expected = 0;
  // An ASSERT failure here leaves only check, not the whole test, so the loop goes on to the next
  // text.
  ASSERT_TRUE(oracleBits(text, expected)) << "the oracle rejects " << text;
  // The bits are compared, not the floats, so a sign lost from a zero counts as a difference.
  uint32_t actual = std::bit_cast<uint32_t>(decimalToFloat(splitDecimal(text)));
  ++tally.checked;
  if (actual != expected) {
    if (++tally.differences <= kReportedDifferences) {
      ADD_FAILURE() << text << " gives " << std::hex << actual << ", expected " << expected;
    }
  }
}

void expectNoDifferences(const Tally& tally) {
  EXPECT_EQ(tally.differences, 0u) << "of " << tally.checked;
  std::printf("checked %llu texts\n", static_cast<unsigned long long>(tally.checked));
}

// Exponents that put the value anywhere from below 2^-150 to above the largest float.
int64_t anyScale(Random& random, size_t digitCount) {
  // digits x 10^exponent with a nonzero first digit lies in [10^(s-1), 10^s), where s is the drawn
  // value in -48..41. That spans about 1e-49 to 1e41, from below half the least subnormal (about
  // 7e-46) to above the largest float (about 3.4e38).
  return uniformSigned(random, -48, 41) - static_cast<int64_t>(digitCount);
}

TEST(DecimalToFloatDifferential, RandomDecimals) {
  Random random(1);
  Tally tally;
  std::string text;
  for (uint64_t i = scaledCount(12'000'000); i > 0; --i) {
    DigitsAndExponent number;
    size_t count = uniform(random, 1, 19);
    appendRandomDigits(random, number.digits, count, true);
    number.exponent = anyScale(random, count);
    render(random, number, random() & 1, text);
    check(text, tally);
  }
  expectNoDifferences(tally);
}

TEST(DecimalToFloatDifferential, ShortDecimalsLikeSamples) {
  Random random(2);
  Tally tally;
  std::string text;
  for (uint64_t i = scaledCount(8'000'000); i > 0; --i) {
    DigitsAndExponent number;
    size_t count = uniform(random, 1, 9);
    // With no forced leading digit, texts may start with zeros or be all zeros, so zero results
    // appear too.
    appendRandomDigits(random, number.digits, count, false);
    number.exponent = uniformSigned(random, -12, 12);
    render(random, number, random() & 1, text);
    check(text, tally);
  }
  expectNoDifferences(tally);
}

TEST(DecimalToFloatDifferential, LongMantissas) {
  Random random(3);
  Tally tally;
  std::string text;
  for (uint64_t i = scaledCount(2'000'000); i > 0; --i) {
    DigitsAndExponent number;
    // Usually 20 to 200 digits; one draw in ten allows up to 2000 digits, far beyond the 113
    // significant digits any midpoint has.
    size_t count = uniform(random, 20, uniform(random, 0, 9) == 0 ? 2000 : 200);
    appendRandomDigits(random, number.digits, count, true);
    number.exponent = anyScale(random, count);
    render(random, number, random() & 1, text);
    check(text, tally);
  }
  expectNoDifferences(tally);
}

// Every binary exponent field alike, so subnormals and the top binade get their share.
TEST(DecimalToFloatDifferential, NearMidpoints) {
  Random random(4);
  Tally tally;
  std::string text;
  for (uint64_t i = scaledCount(12'000'000); i > 0; --i) {
    // Exponent fields 0..254 with any fraction give every positive finite float. Taking 0x7F7FFFFF
    // yields the overflow threshold 2^128 - 2^103, which must round to infinity.
    uint32_t bits =
        static_cast<uint32_t>(uniform(random, 0, 254) << 23 | uniform(random, 0, 0x7FFFFF));
    if (bits == 0x7F800000) bits = 0x7F7FFFFF;
    // Mostly 0..5 extra digits; one draw in ten puts the perturbation up to 1000 places past the
    // midpoint's last digit.
    size_t tail = uniform(random, 0, 9) == 0 ? uniform(random, 0, 1000) : uniform(random, 0, 5);
    DigitsAndExponent number = perturbMidpoint(random, midpointAbove(bits), tail);
    render(random, number, random() & 1, text);
    check(text, tally);
  }
  expectNoDifferences(tally);
}

TEST(DecimalToFloatDifferential, ShortestAndNineDigitForms) {
  Random random(5);
  Tally tally;
  char buffer[64];
  for (uint64_t i = scaledCount(8'000'000); i > 0; --i) {
    // The bound keeps negative NaN and infinity patterns out. Positive patterns with field 255 are
    // drawn but skipped by the isfinite check.
    float value = std::bit_cast<float>(static_cast<uint32_t>(uniform(random, 0, 0xFF7FFFFF)));
    if (!std::isfinite(value)) continue;
    auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value);
    check(std::string(buffer, shortest.ptr), tally);
    auto nine =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 8);
    check(std::string(buffer, nine.ptr), tally);
  }
  expectNoDifferences(tally);
}

TEST(DecimalToFloatDifferential, LargeIntegers) {
  Random random(6);
  Tally tally;
  std::string text;
  for (uint64_t i = scaledCount(4'000'000); i > 0; --i) {
    text.clear();
    if (random() & 1) text.push_back('-');
    // 8 to 40 digits run from exact integers past 2^24 to values of 10^39 and more, which overflow
    // to infinity.
    appendRandomDigits(random, text, uniform(random, 8, 40), true);
    check(text, tally);
  }
  expectNoDifferences(tally);
}

}  // namespace
}  // namespace textio
