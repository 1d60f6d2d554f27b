// Shortest digits in the free-format style: the value and its rounding interval as exact integer
// quotients, digits taken until one of the interval's ends is reached, the nearest last digit.
#include "textio/writing/shortest_digits.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "textio/failure_report.h"
#include "textio/writing/exact_integer.h"

namespace textio {
namespace {

constexpr const char* kTooManyDigits = "Shortest digits longer than nine";

struct Interval {
  DigitQuotient value;  // remainder / scale is the value times 10^-k
  ExactInteger above;   // half the gap to the upper neighbour, in units of the scale
  ExactInteger below;   // half the gap to the lower neighbour
  bool endsIncluded;    // for even significands
};

// Sets up value, gaps and scale for v = f * 2^e with f the significand including the hidden bit.
// An upper gap twice the lower one occurs at a power of two above the smallest normal exponent.
// The largest finite value has an odd significand, so its gap above is taken equal to the one
// below, as its rounding interval wants.
void setUp(Interval& in, uint64_t f, int e, bool unequalGaps) {
  int extra = unequalGaps ? 2 : 1;
  in.value.remainder = exactFrom(f);
  if (e >= 0) {
    shiftLeft(in.value.remainder, e + extra);
    in.value.scale = exactFrom(uint64_t{1} << extra);
    in.above = exactFrom(1);
    shiftLeft(in.above, e + extra - 1);
    in.below = exactFrom(1);
    shiftLeft(in.below, e);
  } else {
    shiftLeft(in.value.remainder, extra);
    in.value.scale = exactFrom(1);
    shiftLeft(in.value.scale, extra - e);
    in.above = exactFrom(uint64_t{1} << (extra - 1));
    in.below = exactFrom(1);
  }
}

bool aboveReaches(const Interval& in, const ExactInteger& target) {
  int c = compare(sum(in.value.remainder, in.above), target);
  return in.endsIncluded ? c >= 0 : c > 0;
}

// Scales so that value + above < 1 <= 10 * (value + above) (the ends decide at equality), and
// returns k: the value is then 0.d1d2... x 10^k.
int scaleBelowOne(Interval& in, int estimate) {
  int k = estimate;
  if (k >= 0) {
    multiplyPowerOfTen(in.value.scale, k);
  } else {
    multiplyPowerOfTen(in.value.remainder, -k);
    multiplyPowerOfTen(in.above, -k);
    multiplyPowerOfTen(in.below, -k);
  }
  while (aboveReaches(in, in.value.scale)) {
    multiplySmall(in.value.scale, 10);
    ++k;
  }
  for (;;) {
    ExactInteger tenfold = sum(in.value.remainder, in.above);
    multiplySmall(tenfold, 10);
    int c = compare(tenfold, in.value.scale);
    if (in.endsIncluded ? c >= 0 : c > 0) break;
    multiplySmall(in.value.remainder, 10);
    multiplySmall(in.above, 10);
    multiplySmall(in.below, 10);
    --k;
  }
  return k;
}

}  // namespace

ShortestDigits shortestDigits(float value) {
  BinaryMagnitude m = binaryMagnitude(value);
  uint64_t f = m.significand;
  int e = m.exponent;
  Interval in;
  in.endsIncluded = (f & 1) == 0;
  setUp(in, f, e, m.biasedExponent > 1 && f == (uint64_t{1} << 23));
  int k = scaleBelowOne(in, -floorLog10OfPowerOfTwo(1 - e - std::bit_width(f)));
  prepareDigits(in.value);

  ShortestDigits result{};
  for (;;) {
    int digit = takeDigit(in.value);
    multiplySmall(in.above, 10);
    multiplySmall(in.below, 10);
    int c = compare(in.value.remainder, in.below);
    bool lowEnough = in.endsIncluded ? c <= 0 : c < 0;
    bool highEnough = aboveReaches(in, in.value.scale);
    if (!lowEnough && !highEnough) {
      if (result.count == kMaxShortestDigits - 1) internalFailure(kTooManyDigits);
      result.digit[result.count++] = static_cast<char>(digit);
      continue;
    }
    if (lowEnough && highEnough) {
      // Both d and d+1 identify the value: the nearer, the larger on a tie.
      ExactInteger twice = in.value.remainder;
      shiftLeft(twice, 1);
      if (compare(twice, in.value.scale) >= 0) ++digit;
    } else if (highEnough) {
      ++digit;
    }
    result.digit[result.count++] = static_cast<char>(digit);
    break;
  }
  // A last digit of ten carries leftwards; past the first digit it makes the next power of ten.
  int last = result.count - 1;
  while (last > 0 && result.digit[last] == 10) {
    result.digit[last] = 0;
    ++result.digit[--last];
  }
  if (result.digit[0] == 10) {
    result.digit[0] = 1;
    ++k;
  }
  while (result.count > 1 && result.digit[result.count - 1] == 0) --result.count;
  result.exponent = k - 1;
  return result;
}

namespace {

char* copyDigits(char* out, const char* digit, int count) {
  for (int i = 0; i < count; ++i) *out++ = static_cast<char>('0' + digit[i]);
  return out;
}

char* fillZeros(char* out, int count) {
  for (int i = 0; i < count; ++i) *out++ = '0';
  return out;
}

// The layouts by exponent: 0.000ddd for -6..-1, ddd.ddd for 0..6, d.dddE+x beyond.
char* layOut(char* out, const ShortestDigits& d) {
  int k = d.exponent;
  if (k >= -6 && k <= -1) {
    *out++ = '0';
    *out++ = '.';
    out = fillZeros(out, -k - 1);
    return copyDigits(out, d.digit, d.count);
  }
  if (k >= 0 && k <= 6) {
    int whole = k + 1;
    if (d.count <= whole) {
      out = copyDigits(out, d.digit, d.count);
      out = fillZeros(out, whole - d.count);
      *out++ = '.';
      return out;
    }
    out = copyDigits(out, d.digit, whole);
    *out++ = '.';
    return copyDigits(out, d.digit + whole, d.count - whole);
  }
  out = copyDigits(out, d.digit, 1);
  *out++ = '.';
  out = copyDigits(out, d.digit + 1, d.count - 1);
  *out++ = 'E';
  *out++ = k < 0 ? '-' : '+';
  int magnitude = k < 0 ? -k : k;
  if (magnitude >= 10) *out++ = static_cast<char>('0' + magnitude / 10);
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

}  // namespace

size_t renderFreeReal(float value, char* out) {
  const char* text = nullptr;
  if (std::isnan(value)) {
    text = "NaN";
  } else if (std::isinf(value)) {
    text = value > 0 ? "+Inf" : "-Inf";
  }
  if (text != nullptr) {
    size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return length;
  }
  char* end = out;
  if (std::signbit(value)) *end++ = '-';
  if (value == 0) {
    *end++ = '0';
    *end++ = '.';
  } else {
    end = layOut(end, shortestDigits(value));
  }
  return static_cast<size_t>(end - out);
}

}  // namespace textio
