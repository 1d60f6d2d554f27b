// Finds the significant digits of a decimal number and takes its leading nineteen of them.
#include "textio/decimal/decimal_digits.h"

#include <cstring>

namespace textio {

namespace {

const char* skipZeros(const char* digit, const char* end) {
  while (digit != end && *digit == '0') ++digit;
  return digit;
}

const char* takeLeadingDigits(const char* digit, const char* end, DecimalSummary& summary) {
  while (digit != end && summary.leadingCount < kLeadingDigitsLimit) {
    summary.leading = summary.leading * 10 + static_cast<uint64_t>(*digit - '0');
    ++summary.leadingCount;
    ++digit;
  }
  return digit;
}

}  // namespace

// Runs of a million trailing zeros are legal input, so they are passed eight at a time.
bool anyNonzeroDigit(const char* digit, const char* end) {
  constexpr uint64_t kEightZeros = 0x3030303030303030;
  for (; end - digit >= 8; digit += 8) {
    uint64_t eight;
    std::memcpy(&eight, digit, 8);
    if (eight != kEightZeros) return true;
  }
  for (; digit != end; ++digit) {
    if (*digit != '0') return true;
  }
  return false;
}

// Digit counts are sizes of buffers in memory (below 2^62) and the exponent is within
// +-kExponentSaturation (10^18), so pointPosition cannot overflow 64 bits.
DecimalSummary summarizeDecimal(const DecimalText& number) {
  DecimalSummary summary;
  const char* integerEnd = number.integerDigits + number.integerCount;
  const char* fractionEnd = number.fractionDigits + number.fractionCount;
  const char* integerStart = skipZeros(number.integerDigits, integerEnd);
  const char* fractionStart = number.fractionDigits;
  if (integerStart != integerEnd) {
    summary.pointPosition = number.exponent + static_cast<int64_t>(integerEnd - integerStart);
  } else {
    fractionStart = skipZeros(number.fractionDigits, fractionEnd);
    if (fractionStart == fractionEnd) return summary;
    summary.pointPosition =
        number.exponent - static_cast<int64_t>(fractionStart - number.fractionDigits);
  }
  summary.digits = {integerStart, static_cast<size_t>(integerEnd - integerStart), fractionStart,
                    static_cast<size_t>(fractionEnd - fractionStart)};

  const char* integerRest = takeLeadingDigits(integerStart, integerEnd, summary);
  const char* fractionRest = takeLeadingDigits(fractionStart, fractionEnd, summary);
  summary.truncated =
      anyNonzeroDigit(integerRest, integerEnd) || anyNonzeroDigit(fractionRest, fractionEnd);
  return summary;
}

}  // namespace textio
