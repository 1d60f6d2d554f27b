// Decimal to binary32, the sequence: find the significant digits, try the short exact path,
// then the 128-bit approximation, and settle the rare undecided rounding exactly.
#include "textio/decimal/decimal_to_float.h"

#include <bit>

#include "textio/decimal/approximate_float.h"
#include "textio/decimal/decimal_digits.h"
#include "textio/decimal/exact_float_comparison.h"
#include "textio/decimal/small_decimal_fast_path.h"

namespace textio {

namespace {

// A number 0.d1d2... x 10^p with d1 nonzero lies in [10^(p-1), 10^p): from p = 40 on it is at
// least 10^39, beyond the largest finite float; up to p = -46 it is below 10^-46, under 2^-150.
// In between, the power of ten of the leading digits stays within the powers-of-five table.
constexpr int64_t kLargestFinitePointPosition = 39;
constexpr int64_t kSmallestNonzeroPointPosition = -45;
constexpr uint32_t kInfinityBits = 0x7F800000;
constexpr uint32_t kSignBit = 0x80000000;

float withSign(uint32_t magnitudeBits, bool negative) {
  return std::bit_cast<float>(magnitudeBits | (negative ? kSignBit : 0));
}

}  // namespace

float decimalToFloat(const DecimalText& number) {
  DecimalSummary summary = summarizeDecimal(number);
  if (summary.leadingCount == 0 || summary.pointPosition < kSmallestNonzeroPointPosition) {
    return withSign(0, number.negative);
  }
  if (summary.pointPosition > kLargestFinitePointPosition) {
    return withSign(kInfinityBits, number.negative);
  }
  float magnitude;
  if (convertSmallDecimal(summary, magnitude)) return number.negative ? -magnitude : magnitude;

  int64_t powerOfTen = summary.pointPosition - summary.leadingCount;
  FloatApproximation approximation =
      approximateFloat(summary.leading, powerOfTen, summary.truncated);
  if (approximation.decided) return withSign(approximation.bits, number.negative);
  return withSign(settleByExactComparison(summary, approximation.bits), number.negative);
}

}  // namespace textio
