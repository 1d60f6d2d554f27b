// Converts a short decimal exactly: both operands are floats without rounding error, so the one
// correctly rounded float multiplication or division gives the correctly rounded value.
#include "textio/decimal/small_decimal_fast_path.h"

#include <cfloat>

namespace textio {

// The float operation must round once, to binary32, not to a wider type first.
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must be evaluated in binary32");

namespace {

// Every whole number up to 2^24 is a float.
constexpr uint64_t kLargestExactWhole = uint64_t{1} << 24;
// 10^k = 2^k x 5^k is a float while 5^k < 2^24, that is up to k = 10.
constexpr int kLargestExactPowerOfTen = 10;
constexpr float kPowersOfTen[kLargestExactPowerOfTen + 1] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                             1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

}  // namespace

bool convertSmallDecimal(const DecimalSummary& summary, float& magnitude) {
  if (summary.truncated || summary.leading > kLargestExactWhole) return false;
  int64_t powerOfTen = summary.pointPosition - summary.leadingCount;
  if (powerOfTen < -kLargestExactPowerOfTen || powerOfTen > kLargestExactPowerOfTen) return false;
  float whole = static_cast<float>(summary.leading);
  magnitude = powerOfTen < 0 ? whole / kPowersOfTen[-powerOfTen] : whole * kPowersOfTen[powerOfTen];
  return true;
}

}  // namespace textio
