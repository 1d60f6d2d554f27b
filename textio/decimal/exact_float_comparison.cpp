// Settles the rounding of a decimal number that lies close to a binary32 midpoint: the number,
// cut to the digits that can matter, against the midpoint, both scaled to whole numbers.
#include "textio/decimal/exact_float_comparison.h"

#include "textio/decimal/big_integer.h"

namespace textio {

namespace {

constexpr int kDigitsPerStep = 19;  // 10^19 < 2^64
constexpr uint32_t kFractionMask = 0x7FFFFF;
constexpr int kFractionBits = 23;
constexpr int64_t kSubnormalExponent = -149;  // a unit in the last place of every subnormal

struct DigitsTaken {
  BigInteger whole;  // the first `count` significant digits
  int64_t count = 0;
  bool nonzeroRest = false;  // a nonzero digit follows them
};

// Appends digits to `taken` until it holds kSignificantDigitsThatMatter; returns where it stopped.
const char* takeDigits(const char* digit, const char* end, DigitsTaken& taken) {
  while (digit != end && taken.count < kSignificantDigitsThatMatter) {
    uint64_t step = 0;
    uint64_t scale = 1;
    for (int i = 0;
         i < kDigitsPerStep && digit != end && taken.count < kSignificantDigitsThatMatter;
         ++i, ++digit, ++taken.count) {
      step = step * 10 + static_cast<uint64_t>(*digit - '0');
      scale *= 10;
    }
    multiplyAdd(taken.whole, scale, step);
  }
  return digit;
}

DigitsTaken takeSignificantDigits(const SignificantDigits& digits) {
  DigitsTaken taken;
  const char* integerEnd = digits.integerDigits + digits.integerCount;
  const char* fractionEnd = digits.fractionDigits + digits.fractionCount;
  const char* integerRest = takeDigits(digits.integerDigits, integerEnd, taken);
  const char* fractionRest = takeDigits(digits.fractionDigits, fractionEnd, taken);
  taken.nonzeroRest =
      anyNonzeroDigit(integerRest, integerEnd) || anyNonzeroDigit(fractionRest, fractionEnd);
  return taken;
}

}  // namespace

uint32_t settleByExactComparison(const DecimalSummary& summary, uint32_t candidate) {
  DigitsTaken taken = takeSignificantDigits(summary.digits);
  // The number is at least  whole x 10^decimalExponent, and above it when nonzeroRest.
  int64_t decimalExponent = summary.pointPosition - taken.count;

  // The midpoint above the candidate:  (2 x significand + 1) x 2^(binaryExponent - 1).
  uint32_t field = candidate >> kFractionBits;
  uint64_t significand = candidate & kFractionMask;
  int64_t binaryExponent = kSubnormalExponent;
  if (field != 0) {
    significand |= uint64_t{1} << kFractionBits;
    binaryExponent = kSubnormalExponent + field - 1;
  }
  BigInteger number = taken.whole;
  BigInteger midpoint = bigIntegerFrom(2 * significand + 1);
  int64_t numberTwos = 0;
  int64_t midpointTwos = binaryExponent - 1;
  if (decimalExponent >= 0) {
    multiplyByPowerOfFive(number, decimalExponent);
    numberTwos += decimalExponent;
  } else {
    multiplyByPowerOfFive(midpoint, -decimalExponent);
    midpointTwos -= decimalExponent;
  }
  if (numberTwos > midpointTwos) {
    shiftLeft(number, numberTwos - midpointTwos);
  } else {
    shiftLeft(midpoint, midpointTwos - numberTwos);
  }

  int order = compareBigIntegers(number, midpoint);
  if (order == 0 && taken.nonzeroRest) order = 1;
  if (order < 0) return candidate;
  if (order > 0) return candidate + 1;
  return candidate + (candidate & 1);  // a tie goes to the even neighbour
}

}  // namespace textio
