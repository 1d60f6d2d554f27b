// Approximates W x 10^q as W x 5^q x 2^q with a truncated 128-bit 5^q, and keeps the interval
// that the exact value must lie in, so that the rounding is taken only when it is decided.
#include "textio/decimal/approximate_float.h"

#include <bit>

#include "textio/decimal/powers_of_five_table.h"
#include "textio/failure_report.h"

namespace textio {

namespace {

using Wide = unsigned __int128;

constexpr int kSignificandBits = 24;  // with the hidden bit
constexpr int64_t kExponentBias = 127;
constexpr int64_t kInfinityField = 255;
constexpr uint32_t kInfinityBits = 0x7F800000;

// Rounds a value known to lie in [sum, sum + spread) x 2^scale (exactly sum x 2^scale when
// `exact`), with sum in [2^127, 2^128), to the nearest binary32, ties to even.
FloatApproximation roundToFloat(Wide sum, Wide spread, bool exact, int64_t scale) {
  int64_t field = scale + 127 + kExponentBias;  // exponent field of sum x 2^scale
  if (field >= kInfinityField) return {kInfinityBits, true};
  // Bits of sum below the last place of the result: more for subnormals.
  int64_t dropped = 128 - kSignificandBits + (field < 1 ? 1 - field : 0);
  if (dropped > 129) return {0, true};  // below 2^-151 even with the spread added
  if (dropped == 129) {
    // The only midpoint in reach is 2^-150 = 2^128 x 2^scale, between 0 and the least subnormal.
    Wide toMidpoint = Wide{0} - sum;  // 2^128 - sum
    return {0, exact || toMidpoint >= spread};
  }
  Wide kept = dropped == 128 ? 0 : sum >> dropped;
  Wide rest = dropped == 128 ? sum : sum & ((Wide{1} << dropped) - 1);
  Wide half = Wide{1} << (dropped - 1);
  uint32_t base = field >= 1 ? static_cast<uint32_t>(field - 1) << (kSignificandBits - 1) : 0;
  uint32_t towardZero = base + static_cast<uint32_t>(kept);
  bool roundUp;
  if (exact) {
    roundUp = rest > half || (rest == half && (kept & 1) != 0);
  } else {
    if (rest <= half && half - rest < spread) return {towardZero, false};
    roundUp = rest > half;
  }
  // A carry out of the significand moves to the next binade, or from the largest finite value
  // to infinity, by the layout of the bit pattern.
  return {towardZero + (roundUp ? 1u : 0u), true};
}

}  // namespace

FloatApproximation approximateFloat(uint64_t leading, int64_t powerOfTen, bool truncated) {
  if (leading == 0 || powerOfTen < kSmallestPowerOfFive || powerOfTen > kLargestPowerOfFive) {
    internalFailure("Decimal approximation outside the powers-of-five table");
  }
  const PowerOfFive& five = kPowersOfFive[powerOfTen - kSmallestPowerOfFive];
  int shift = std::countl_zero(leading);
  uint64_t normalized = leading << shift;
  // P = normalized x (high x 2^64 + low) < 2^192; sum = floor(P / 2^64).
  Wide upper = Wide{normalized} * five.high;
  Wide lower = Wide{normalized} * five.low;
  Wide sum = upper + static_cast<uint64_t>(lower >> 64);
  uint64_t droppedWord = static_cast<uint64_t>(lower);
  // The value is P x 2^(five.binaryExponent + powerOfTen - shift) give or take: the floor above
  // loses under 1 unit of sum; a truncated power of five (q < 0) under normalized / 2^64 < 1
  // unit; truncated digits, W below leading + 1, under 2^shift x (high, low) < 2^(shift + 128)
  // units of P, that is 2^(64 + shift) units of sum. Truncation comes with leading >= 10^18, so
  // shift <= 4 and the spread stays below 2^70, far under the half unit of 2^103 or more that it
  // is weighed against. Powers of five with q >= 0 are exact, and so then is P.
  bool exact = !truncated && powerOfTen >= 0 && droppedWord == 0;
  Wide spread = 3 + (truncated ? Wide{1} << (64 + shift) : 0);
  int64_t scale = 64 + five.binaryExponent + powerOfTen - shift;
  if ((sum >> 127) == 0) {
    sum = (sum << 1) | (droppedWord >> 63);
    spread <<= 1;
    --scale;
  }
  return roundToFloat(sum, spread, exact, scale);
}

}  // namespace textio
