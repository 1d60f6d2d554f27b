// Decimal conversion over every binary32 value: the shortest and nine-digit forms of all 2^32
// bit patterns read back to themselves, and every midpoint between neighbouring positive floats,
// exactly and one unit past its last digit either way, rounds to the right neighbour.
// VANTOR_EXHAUSTIVE_FIRST_FIELD / _LAST_FIELD (0..255) limit both to a range of exponent fields.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/decimal_strings.h"
#include "textio/decimal/decimal_to_float.h"

namespace textio {
namespace {

constexpr int kReportedDifferences = 10;

uint32_t fieldLimit(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  return text == nullptr ? fallback : static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

uint32_t convertBits(const char* text, size_t length) {
  DecimalText number;
  // The texts here are  -?digits[.digits][e[-]digits]  without exotic spellings.
  const char* end = text + length;
  const char* at = text;
  if (*at == '-') {
    number.negative = true;
    ++at;
  }
  number.integerDigits = at;
  while (at != end && *at >= '0' && *at <= '9') ++at;
  number.integerCount = static_cast<size_t>(at - number.integerDigits);
  if (at != end && *at == '.') ++at;
  number.fractionDigits = at;
  while (at != end && *at >= '0' && *at <= '9') ++at;
  number.fractionCount = static_cast<size_t>(at - number.fractionDigits);
  if (at != end && *at == 'e') {
    ++at;
    bool negative = at != end && *at == '-';
    if (at != end && (*at == '-' || *at == '+')) ++at;
    int64_t exponent = 0;
    while (at != end) exponent = exponent * 10 + (*at++ - '0');
    number.exponent = negative ? -exponent : exponent;
  }
  return std::bit_cast<uint32_t>(decimalToFloat(number));
}

struct Tally {
  uint64_t checked = 0;
  uint64_t differences = 0;
};

void expectBits(const char* text, size_t length, uint32_t expected, Tally& tally) {
  uint32_t actual = convertBits(text, length);
  ++tally.checked;
  if (actual != expected && ++tally.differences <= kReportedDifferences) {
    ADD_FAILURE() << std::string(text, length) << " gives " << std::hex << actual << ", expected "
                  << expected;
  }
}

TEST(DecimalToFloatExhaustive, EveryFloatReadsBackFromItsShortestAndNineDigitForms) {
  uint32_t firstField = fieldLimit("VANTOR_EXHAUSTIVE_FIRST_FIELD", 0);
  uint32_t lastField = fieldLimit("VANTOR_EXHAUSTIVE_LAST_FIELD", 254);
  Tally tally;
  char buffer[64];
  for (uint32_t sign = 0; sign < 2; ++sign) {
    for (uint64_t field = firstField; field <= lastField && field < 255; ++field) {
      for (uint32_t fraction = 0; fraction < (1u << 23); ++fraction) {
        uint32_t bits = sign << 31 | static_cast<uint32_t>(field) << 23 | fraction;
        float value = std::bit_cast<float>(bits);
        auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value);
        expectBits(buffer, static_cast<size_t>(shortest.ptr - buffer), bits, tally);
        auto nine =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 8);
        expectBits(buffer, static_cast<size_t>(nine.ptr - buffer), bits, tally);
      }
    }
  }
  EXPECT_EQ(tally.differences, 0u);
  std::printf("checked %llu texts\n", static_cast<unsigned long long>(tally.checked));
}

// Little-endian decimal digits, so that stepping from one midpoint to the next is an addition.
struct DecimalCounter {
  uint8_t digits[160] = {};
  size_t count = 0;
};

DecimalCounter counterFrom(const std::string& text) {
  DecimalCounter counter;
  counter.count = text.size();
  for (size_t i = 0; i < text.size(); ++i)
    counter.digits[i] = static_cast<uint8_t>(text[text.size() - 1 - i] - '0');
  return counter;
}

void add(DecimalCounter& sum, const DecimalCounter& step) {
  uint8_t carry = 0;
  size_t i = 0;
  for (; i < step.count || (carry != 0 && i < sum.count); ++i) {
    uint8_t digit =
        static_cast<uint8_t>(sum.digits[i] + (i < step.count ? step.digits[i] : 0) + carry);
    carry = digit >= 10;
    sum.digits[i] = static_cast<uint8_t>(carry ? digit - 10 : digit);
  }
  if (i > sum.count) sum.count = i;
  if (carry != 0) sum.digits[sum.count++] = 1;
}

// Writes the counter's digits; returns the length.
size_t writeDigits(const DecimalCounter& counter, char* out) {
  for (size_t i = 0; i < counter.count; ++i)
    out[i] = static_cast<char>('0' + counter.digits[counter.count - 1 - i]);
  return counter.count;
}

size_t writeExponent(int64_t exponent, char* out) {
  out[0] = 'e';
  auto end = std::to_chars(out + 1, out + 24, exponent);
  return static_cast<size_t>(end.ptr - out);
}

TEST(DecimalToFloatExhaustive, EveryMidpointRoundsToTheRightNeighbour) {
  uint32_t firstField = fieldLimit("VANTOR_EXHAUSTIVE_FIRST_FIELD", 0);
  uint32_t lastField = fieldLimit("VANTOR_EXHAUSTIVE_LAST_FIELD", 254);
  Tally tally;
  char text[256];
  for (uint32_t field = firstField; field <= lastField && field < 255; ++field) {
    uint32_t first = field << 23;
    // Midpoints of one binade lie 2^(h+1) apart, h the binary exponent of the first one:
    // in the units of its last decimal digit, the same addend all along.
    int64_t h = field == 0 ? -150 : static_cast<int64_t>(field) - 151;
    DigitsAndExponent start = midpointAbove(first);
    DigitsAndExponent stepNumber = exactDyadic(2, h);
    DecimalCounter midpoint = counterFrom(start.digits);
    DecimalCounter step = counterFrom(stepNumber.digits);
    for (uint32_t bits = first; bits < first + (1u << 23); ++bits, add(midpoint, step)) {
      size_t length = writeDigits(midpoint, text);
      uint32_t even = bits + (bits & 1);
      expectBits(text, length + writeExponent(start.exponent, text + length), even, tally);
      // One unit past the last digit, above and below.
      text[length] = '1';
      expectBits(text, length + 1 + writeExponent(start.exponent - 1, text + length + 1), bits + 1,
                 tally);
      size_t last = length;
      while (text[last - 1] == '0') text[--last] = '9';
      --text[last - 1];
      text[length] = '9';
      expectBits(text, length + 1 + writeExponent(start.exponent - 1, text + length + 1), bits,
                 tally);
    }
  }
  EXPECT_EQ(tally.differences, 0u);
  std::printf("checked %llu texts\n", static_cast<unsigned long long>(tally.checked));
}

}  // namespace
}  // namespace textio
