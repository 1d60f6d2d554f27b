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

#include "textio/shortest_digits.h"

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

// Digits and exponent of the last digit of a text d.ddde+x (std::to_chars scientific).
inline ExactDecimal parseScientific(const std::string& text) {
  size_t e = text.find('e');
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (text[i] >= '0' && text[i] <= '9') digits += text[i];
  int exponent = std::stoi(text.substr(e + 1));
  return {digits, exponent - static_cast<int>(digits.size()) + 1};
}

struct Tally {
  uint64_t checked = 0;
  uint64_t failures = 0;
  uint64_t ties = 0;  // differences from std::to_chars that are exact ties, ours the larger
  std::string firstFailure;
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
  ShortestDigits d = shortestDigits(value);
  std::string digits;
  for (int i = 0; i < d.count; ++i) digits += static_cast<char>('0' + d.digit[i]);
  ExactDecimal ours{digits, d.exponent - d.count + 1};
  char standard[64];
  auto result = std::to_chars(standard, standard + sizeof standard, std::fabs(value),
                              std::chars_format::scientific);
  ExactDecimal theirs = parseScientific(std::string(standard, result.ptr));
  if (ours == theirs) return;
  if (ours.digits.size() != theirs.digits.size()) {
    return fail(tally, bits, "length differs: " + digits + " vs " + theirs.digits);
  }
  if (!isTieWithOursLarger(value, ours, theirs)) {
    return fail(tally, bits, "digits differ without a tie: " + digits + " vs " + theirs.digits);
  }
  ++tally.ties;
  char line[96];
  std::snprintf(line, sizeof line, "0x%08x ours %sE%d  std::to_chars %sE%d", bits,
                ours.digits.c_str(), ours.exponent, theirs.digits.c_str(), theirs.exponent);
  tally.tieList.push_back(line);
}

}  // namespace textio::reference
