// Free-format REAL texts: the layouts, the shortest digits, and a sampled comparison with the
// standard library's shortest conversion (read back, length, ties).
#include "textio/writing/shortest_digits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "shortest_digits_reference.h"

namespace textio {
namespace {

std::string freeText(float value) {
  char text[kFreeRealTextCapacity];
  return std::string(text, renderFreeReal(value, text));
}

struct FreeCase {
  float value;
  const char* text;
};

TEST(FreeRealText, Layouts) {
  const FreeCase cases[] = {
      {0.0f, "0."},
      {-0.0f, "-0."},
      {1.0f, "1."},
      {15.0f, "15."},
      {640.0f, "640."},
      {1.5f, "1.5"},
      {123.456f, "123.456"},
      {0.1f, "0.1"},
      {1.0f / 3.0f, "0.33333334"},
      {1.0e-6f, "0.000001"},
      {1.0e-7f, "1.E-7"},
      {9.9e-7f, "9.9E-7"},
      {1234567.0f, "1234567."},
      {12345678.0f, "1.2345678E+7"},
      {1.0e7f, "1.E+7"},
      {1.0e10f, "1.E+10"},
      {-2.5f, "-2.5"},
      {100.0f, "100."},
      {0.5f, "0.5"},
      {0.015625f, "0.015625"},
      {std::numeric_limits<float>::max(), "3.4028235E+38"},
      {std::numeric_limits<float>::min(), "1.1754944E-38"},
      {std::numeric_limits<float>::denorm_min(), "1.E-45"},
      {-std::numeric_limits<float>::denorm_min(), "-1.E-45"},
      {std::numeric_limits<float>::infinity(), "+Inf"},
      {-std::numeric_limits<float>::infinity(), "-Inf"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  for (const FreeCase& c : cases) EXPECT_EQ(freeText(c.value), c.text) << c.text;
}

// Powers of two where the gap below is half the gap above, and the even-significand ends.
TEST(FreeRealText, BoundaryIntervals) {
  const FreeCase cases[] = {
      {8388608.0f, "8388608."},       // 2^23
      {16777216.0f, "1.6777216E+7"},  // 2^24: gap above 2, below 1
      {33554432.0f, "3.3554432E+7"},  // 2^25
      {std::ldexp(1.0f, -126), "1.1754944E-38"},
      {std::ldexp(1.0f, 100), "1.2676506E+30"},
      {9.999999e-7f, "9.999999E-7"},
      {999999.94f, "999999.94"},
  };
  for (const FreeCase& c : cases) EXPECT_EQ(freeText(c.value), c.text) << c.text;
}

// A few million bit patterns; every finite one reads back, has the standard library's shortest
// length, and differs from its digits only on exact ties, where ours is the larger.
TEST(ShortestDigitsSampled, AgreesWithStandardLibrary) {
  std::mt19937_64 random(20261215);
  reference::Tally tally;
  for (int i = 0; i < 3'000'000; ++i) {
    uint32_t bits = static_cast<uint32_t>(random());
    reference::checkShortest(bits, tally);
  }
  // The neighbourhoods of the powers of two and ten, where the intervals change shape.
  for (int exponent = -149; exponent <= 127; ++exponent) {
    uint32_t bits = std::bit_cast<uint32_t>(std::ldexp(1.0f, exponent));
    for (uint32_t d = 0; d < 8; ++d) {
      reference::checkShortest(bits + d, tally);
      reference::checkShortest(bits - d, tally);
    }
  }
  EXPECT_EQ(tally.failures, 0u) << tally.firstFailure;
  EXPECT_GT(tally.checked, 2'000'000u);
  std::printf("%llu values, %llu ties where std::to_chars kept the even digit\n",
              static_cast<unsigned long long>(tally.checked),
              static_cast<unsigned long long>(tally.ties));
}

}  // namespace
}  // namespace textio
