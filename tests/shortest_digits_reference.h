// Test support for the free-format REAL checks: exact decimal expansions in base 10^9 (independent
// of the writer's binary limbs) and the comparison of one value with std::to_chars/from_chars.
#pragma once

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "textio/writing/shortest_digits.h"

namespace textio::reference {

// Unsigned integers as base-10^9 limbs, least significant first.
using Decimal9 = std::vector<uint32_t>;

inline void multiply(Decimal9& x, uint32_t factor) {
  uint64_t carry = 0;
  for (uint32_t& limb : x) {
    uint64_t t = uint64_t{limb} * factor + carry;
    limb = static_cast<uint32_t>(t % 1'000'000'000);
    carry = t / 1'000'000'000;
  }
  while (carry != 0) {
    x.push_back(static_cast<uint32_t>(carry % 1'000'000'000));
    carry /= 1'000'000'000;
  }
}

inline std::string toString(const Decimal9& x) {
  std::string text = std::to_string(x.back());
  char limb[16];
  for (size_t i = x.size() - 1; i-- > 0;) {
    std::snprintf(limb, sizeof limb, "%09u", x[i]);
    text += limb;
  }
  return text;
}

inline std::string toDecimal(unsigned __int128 value) {
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return text;
}

inline std::string powerOfFiveDecimal(int k) {
  Decimal9 x{1};
  for (int i = 0; i < k; ++i) multiply(x, 5);
  return toString(x);
}

// A positive decimal as digits without trailing zeros times 10^exponent.
struct ExactDecimal {
  std::string digits;
  int exponent = 0;
  bool operator==(const ExactDecimal&) const = default;
};

inline ExactDecimal normalised(std::string digits, int exponent) {
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  return {digits, exponent};
}

// The exact value of a finite non-zero float's magnitude.
inline ExactDecimal exactDecimalOf(float value) {
  uint32_t bits = std::bit_cast<uint32_t>(value) & 0x7fff'ffffu;
  uint32_t biased = bits >> 23;
  uint32_t f = bits & 0x7f'ffffu;
  int e = biased == 0 ? -149 : static_cast<int>(biased) - 150;
  if (biased != 0) f |= 1u << 23;
  Decimal9 x{f % 1'000'000'000};
  if (f >= 1'000'000'000) x.push_back(f / 1'000'000'000);
  if (e >= 0) {
    for (int i = 0; i < e; ++i) multiply(x, 2);
    return normalised(toString(x), 0);
  }
  for (int i = 0; i < -e; ++i) multiply(x, 5);
  return normalised(toString(x), e);
}

struct Tally {
  uint64_t checked = 0;
  uint64_t failures = 0;
  uint64_t ties = 0;  // differences from std::to_chars that are exact ties, ours the larger
  std::string firstFailure;
  bool keepTieTexts = false;
  std::vector<std::string> tieList;
};

inline void fail(Tally& tally, uint32_t bits, const std::string& what) {
  if (tally.failures++ == 0) {
    char head[32];
    std::snprintf(head, sizeof head, "0x%08x: ", bits);
    tally.firstFailure = head + what;
  }
}

// True when value is exactly halfway between a*10^q and b*10^q with a = b + 1.
inline bool isTieWithOursLarger(float value, const ExactDecimal& ours, const ExactDecimal& theirs) {
  if (ours.digits.size() != theirs.digits.size()) return false;
  // Both have the same length and leading exponent, so their last digits share a place.
  uint64_t a = std::stoull(ours.digits);
  uint64_t b = std::stoull(theirs.digits);
  if (ours.exponent != theirs.exponent || a != b + 1) return false;
  return normalised(std::to_string((a + b) * 5), ours.exponent - 1) == exactDecimalOf(value);
}

// Digits as an integer and the exponent of the last digit, without allocation: the exhaustive
// check runs this for every bit pattern.
struct DigitsAndExponent {
  uint64_t digits = 0;
  int length = 0;
  int exponent = 0;
  bool operator==(const DigitsAndExponent&) const = default;
};

// The digits and exponent that a free-format text shows: [-]ddd.ddd[E+-x], leading and trailing
// zeros dropped.
inline DigitsAndExponent textDigits(const char* text, size_t length) {
  DigitsAndExponent result;
  int fractionDigits = 0;
  bool inFraction = false;
  int trailingZeros = 0;
  const char* end = text + length;
  const char* at = text;
  for (; at < end && *at != 'E'; ++at) {
    if (*at == '.') {
      inFraction = true;
    } else if (*at >= '0' && *at <= '9') {
      if (inFraction) ++fractionDigits;
      if (result.length == 0 && *at == '0') continue;
      result.digits = result.digits * 10 + static_cast<uint64_t>(*at - '0');
      ++result.length;
      trailingZeros = *at == '0' ? trailingZeros + 1 : 0;
    }
  }
  int exponent = 0;
  if (at < end) std::from_chars(at + 1 + (at[1] == '+' ? 1 : 0), end, exponent);
  for (int i = 0; i < trailingZeros; ++i) result.digits /= 10;
  result.length -= trailingZeros;
  result.exponent = exponent - fractionDigits + trailingZeros;
  return result;
}

// std::to_chars' shortest digits, from its scientific form d.ddde[+-]xx.
inline DigitsAndExponent standardDigits(float value) {
  char text[64];
  char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  DigitsAndExponent result;
  const char* at = text;
  for (; at < end && *at != 'e'; ++at) {
    if (*at >= '0' && *at <= '9') {
      result.digits = result.digits * 10 + static_cast<uint64_t>(*at - '0');
      ++result.length;
    }
  }
  int exponent = 0;
  std::from_chars(at + 1 + (at[1] == '+' ? 1 : 0), end, exponent);
  result.exponent = exponent - result.length + 1;
  return result;
}

inline std::string describe(const DigitsAndExponent& d) {
  return std::to_string(d.digits) + "E" + std::to_string(d.exponent);
}

inline void checkShortest(uint32_t bits, Tally& tally) {
  float value = std::bit_cast<float>(bits);
  if (!std::isfinite(value) || value == 0) return;
  ++tally.checked;
  char text[kFreeRealTextCapacity];
  size_t length = renderFreeReal(value, text);
  float back = 0;
  auto [end, ec] = std::from_chars(text, text + length, back);
  if (ec != std::errc() || end != text + length || std::bit_cast<uint32_t>(back) != bits) {
    return fail(tally, bits, "reads back differently: " + std::string(text, length));
  }
  DigitsAndExponent ours = textDigits(text, length);
  DigitsAndExponent theirs = standardDigits(std::fabs(value));
  if (ours == theirs) return;
  if (ours.length != theirs.length) {
    return fail(tally, bits, "length differs: " + describe(ours) + " vs " + describe(theirs));
  }
  if (!isTieWithOursLarger(value, {std::to_string(ours.digits), ours.exponent},
                           {std::to_string(theirs.digits), theirs.exponent})) {
    return fail(tally, bits,
                "digits differ without a tie: " + describe(ours) + " vs " + describe(theirs));
  }
  ++tally.ties;
  if (tally.keepTieTexts) {
    tally.tieList.push_back(describe(ours) + " vs std::to_chars " + describe(theirs));
  }
}

}  // namespace textio::reference
