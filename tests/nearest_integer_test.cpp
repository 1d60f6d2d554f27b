// nearestInteger: halves away from zero, nothing else rounded up, and the out-of-range value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "textio/writing/record_writer.h"

namespace textio {
namespace {

// One input and the integer nearestInteger must return for it; all three tests walk a table of
// these and print the input beside any mismatch.
struct NearestCase {
  float value;
  int32_t expected;
};

// The one result nearestInteger gives for NaN, infinities and anything at or past 2^31 in
// magnitude; -2^31 itself also comes back as INT32_MIN, as a real result.
constexpr int32_t kOutOfRange = INT32_MIN;

TEST(NearestInteger, HalvesAwayFromZero) {
  const NearestCase cases[] = {
      {0.5f, 1},
      {1.5f, 2},
      {2.5f, 3},
      {-0.5f, -1},
      {-2.5f, -3},
      {254.5f, 255},
      {3.7f, 4},
      {-3.7f, -4},
      {12.7f, 13},
      {0.0f, 0},
      {65535.0f, 65535},
      {8388607.5f, 8388608},
      {-8388607.5f, -8388608},
  };
  for (const NearestCase& c : cases) EXPECT_EQ(nearestInteger(c.value), c.expected) << c.value;
}

TEST(NearestInteger, JustBelowHalf) {
  // 0.49999997f is 0.5 - 2^-25, and adding 0.5f to it in float arithmetic rounds up to exactly
  // 1.0f, so rounding by add-half-and-truncate would give 1 here where 0 is required.
  const NearestCase cases[] = {
      {0.49999997f, 0},
      {-0.49999997f, 0},
      {-0.0f, 0},
      {std::nextafter(2.5f, 0.0f), 2},
      {std::nextafter(-2.5f, 0.0f), -2},
      {std::numeric_limits<float>::denorm_min(), 0},
  };
  for (const NearestCase& c : cases) EXPECT_EQ(nearestInteger(c.value), c.expected) << c.value;
}

TEST(NearestInteger, RangeLimits) {
  const float inf = std::numeric_limits<float>::infinity();
  // 2147483520 is 2^31 - 128, the last float in range; -2^31 is exact and in range; the floats on
  // either side of those are the first out of range.
  const NearestCase cases[] = {
      {2147483520.0f, 2147483520},  // the largest float below 2^31
      {-2147483648.0f, INT32_MIN},
      {2147483648.0f, kOutOfRange},
      {1.0e20f, kOutOfRange},
      {-2147483904.0f, kOutOfRange},  // the next float below -2^31
      {-1.0e20f, kOutOfRange},
      {inf, kOutOfRange},
      {-inf, kOutOfRange},
      {std::numeric_limits<float>::quiet_NaN(), kOutOfRange},
      {std::numeric_limits<float>::max(), kOutOfRange},
  };
  for (const NearestCase& c : cases) EXPECT_EQ(nearestInteger(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace textio
