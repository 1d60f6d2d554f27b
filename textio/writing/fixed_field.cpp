// Fw.d rendering: the digits of round(|x| * 10^d) taken off the exact quotient of the binary value,
// rounded with its remainder, then laid out and fitted into the field.
#include "textio/writing/fixed_field.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "textio/failure_report.h"
#include "textio/writing/exact_integer.h"

namespace textio {
namespace {

// A 32-bit value's exact decimal expansion has at most 113 digits from its first to its last
// non-zero one (the smallest normal values: 2^-125 starts at place -38 and ends at place -149),
// one more for a leading zero of the estimate, one for a carry.
constexpr int kMaxFixedDigits = 128;
constexpr const char* kTooManyDigits = "Fixed-field digits beyond their bound";

// N = round(|x| * 10^d): `count` digits, the first `stored` of them in digit[first...], the rest 0.
struct RoundedDigits {
  char digit[kMaxFixedDigits + 2];
  int first = 0;
  int stored = 0;
  int64_t count = 0;  // 0 when N is zero
};

void roundUp(RoundedDigits& n) {
  int i = n.stored - 1;
  while (i >= 0 && n.digit[i] == 9) n.digit[i--] = 0;
  if (i >= 0) {
    ++n.digit[i];
    return;
  }
  std::memmove(n.digit + 1, n.digit, static_cast<size_t>(n.stored));
  n.digit[0] = 1;
  ++n.stored;
  ++n.count;
}

RoundedDigits roundToPlaces(float value, int32_t places) {
  RoundedDigits n;
  BinaryMagnitude m = binaryMagnitude(value);
  uint64_t f = m.significand;
  int e = m.exponent;
  if (f == 0) return n;

  DigitQuotient q;
  q.remainder = exactFrom(f);
  q.scale = exactFrom(1);
  if (e >= 0) {
    shiftLeft(q.remainder, e);
  } else {
    shiftLeft(q.scale, -e);
  }
  // |x| < 2^width <= 10^top: the digits taken start at place top-1, which may hold a 0.
  int top = floorLog10OfPowerOfTwo(std::bit_width(f) + e) + 1;
  if (top >= 0) {
    multiplyPowerOfTen(q.scale, top);
  } else {
    multiplyPowerOfTen(q.remainder, -top);
  }
  int64_t wanted = int64_t{top} + places;  // places top-1 down to -places
  if (wanted < 0) return n;                // below a tenth of the last place: rounds to 0
  prepareDigits(q);
  while (n.stored < wanted && !isZero(q.remainder)) {
    if (n.stored == kMaxFixedDigits) internalFailure(kTooManyDigits);
    n.digit[n.stored++] = static_cast<char>(takeDigit(q));
  }
  n.count = wanted;
  if (!isZero(q.remainder)) {
    // Every wanted digit is stored; the remainder below the last place decides.
    ExactInteger twice = q.remainder;
    shiftLeft(twice, 1);
    int c = compare(twice, q.scale);
    bool lastOdd = n.stored > 0 && (n.digit[n.stored - 1] & 1) != 0;
    if (c > 0 || (c == 0 && lastOdd)) roundUp(n);
  }
  while (n.stored > 0 && n.digit[n.first] == 0) {
    ++n.first;
    --n.stored;
    --n.count;
  }
  if (n.stored == 0) n.count = 0;
  return n;
}

// Digit j of N counted from its most significant (j < 0 gives the zeros in front of it).
char digitOf(const RoundedDigits& n, int64_t j) {
  if (j < 0 || j >= n.stored) return '0';
  return static_cast<char>('0' + n.digit[n.first + j]);
}

// Writes the text sign, integer digits, ".", fraction digits; `dropZero` leaves out the 0 before
// the point, `dropSign` the minus sign.
void emitText(char* out, const RoundedDigits& n, int32_t places, bool negative, bool dropSign,
              bool dropZero) {
  if (negative && !dropSign) *out++ = '-';
  int64_t wholeDigits = n.count - places;
  if (wholeDigits <= 0) {
    if (!dropZero) *out++ = '0';
  } else {
    for (int64_t j = 0; j < wholeDigits; ++j) *out++ = digitOf(n, j);
  }
  *out++ = '.';
  // Below one, j starts negative: the zeros between the point and N's first digit.
  for (int64_t j = wholeDigits; j < n.count; ++j) *out++ = digitOf(n, j);
}

void fillAsterisks(char* field, int32_t width) {
  std::memset(field, '*', static_cast<size_t>(width));
}

void rightJustify(char* field, int32_t width, const char* text, size_t length) {
  if (length > static_cast<size_t>(width)) return fillAsterisks(field, width);
  size_t blanks = static_cast<size_t>(width) - length;
  std::memset(field, ' ', blanks);
  std::memcpy(field + blanks, text, length);
}

}  // namespace

void renderFixedField(float value, int32_t width, int32_t fractionDigits, char* field) {
  if (std::isnan(value)) return rightJustify(field, width, "NaN", 3);
  if (std::isinf(value)) {
    if (value < 0) return rightJustify(field, width, "-Inf", 4);
    if (width == 3) return rightJustify(field, width, "Inf", 3);
    return rightJustify(field, width, "+Inf", 4);
  }
  bool negative = std::signbit(value);
  RoundedDigits n = roundToPlaces(value, fractionDigits);
  int64_t wholeDigits = n.count > fractionDigits ? n.count - fractionDigits : 1;
  int64_t length = (negative ? 1 : 0) + wholeDigits + 1 + fractionDigits;
  bool zeroBeforePoint = n.count <= fractionDigits;
  if (length <= width) {
    size_t blanks = static_cast<size_t>(width - length);
    std::memset(field, ' ', blanks);
    return emitText(field + blanks, n, fractionDigits, negative, false, false);
  }
  if (length == int64_t{width} + 1 && zeroBeforePoint) {
    return emitText(field, n, fractionDigits, negative, false, true);
  }
  if (length == int64_t{width} + 2 && negative && n.count == 0) {
    return emitText(field, n, fractionDigits, negative, true, true);
  }
  fillAsterisks(field, width);
}

}  // namespace textio
