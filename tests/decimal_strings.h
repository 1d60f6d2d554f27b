// Generators of decimal texts for the differential checks of decimal conversion: random
// decimals, long mantissas, exact binary32 midpoints perturbed in their last digits, and the
// shortest and nine-digit forms of floats; with std::from_chars<float> as the oracle.
#pragma once

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace textio {

using Random = std::mt19937_64;

inline uint64_t uniform(Random& random, uint64_t low, uint64_t high) {
  return std::uniform_int_distribution<uint64_t>(low, high)(random);
}
inline int64_t uniformSigned(Random& random, int64_t low, int64_t high) {
  return std::uniform_int_distribution<int64_t>(low, high)(random);
}

// A decimal number as digits and the power of ten of their last digit.
struct DigitsAndExponent {
  std::string digits;
  int64_t exponent = 0;
};

// Appends `count` random digits, the first nonzero when `leadingNonzero`.
inline void appendRandomDigits(Random& random, std::string& out, size_t count,
                               bool leadingNonzero) {
  for (size_t i = 0; i < count; ++i) {
    uint64_t word = random();
    char digit = static_cast<char>('0' + word % 10);
    if (i == 0 && leadingNonzero) digit = static_cast<char>('1' + word % 9);
    out.push_back(digit);
  }
}

// Writes digits x 10^exponent in one of several spellings: "DDDeX", "D.DDeX", "0.DDDeX", a
// plain decimal with its point inside or around the digits, with leading or trailing zeros.
inline void render(Random& random, const DigitsAndExponent& number, bool negative,
                   std::string& out) {
  out.clear();
  if (negative) out.push_back('-');
  const std::string& digits = number.digits;
  int64_t count = static_cast<int64_t>(digits.size());
  int64_t pointPosition = number.exponent + count;  // digits before the point
  switch (uniform(random, 0, 5)) {
    case 0:
      out += digits;
      out += 'e';
      out += std::to_string(number.exponent);
      return;
    case 1:
      out += digits[0];
      out += '.';
      out.append(digits, 1);
      out += 'e';
      out += std::to_string(pointPosition - 1);
      return;
    case 2:
      out += "0.";
      out += digits;
      out += 'E';
      out += std::to_string(pointPosition);
      return;
    case 3:
      out += "000";
      out += digits;
      out += "000e";
      out += std::to_string(number.exponent - 3);
      return;
    default:
      break;
  }
  // Plain decimals while the zeros they need stay few.
  if (pointPosition > count && pointPosition - count <= 40) {
    out += digits;
    out.append(static_cast<size_t>(pointPosition - count), '0');
    if (uniform(random, 0, 1) == 0) out += '.';
  } else if (pointPosition >= 0 && pointPosition <= count) {
    out.append(digits, 0, static_cast<size_t>(pointPosition));
    out += '.';
    out.append(digits, static_cast<size_t>(pointPosition));
  } else if (pointPosition < 0 && pointPosition >= -50) {
    out += '.';
    out.append(static_cast<size_t>(-pointPosition), '0');
    out += digits;
  } else {
    out += digits;
    out += 'e';
    out += std::to_string(number.exponent);
  }
}

// Exact decimal digits of  odd x 2^twos  for a binary32 midpoint (odd below 2^25).
inline DigitsAndExponent exactDyadic(uint64_t odd, int64_t twos) {
  DigitsAndExponent result;
  if (twos >= 0) {
    unsigned __int128 value = static_cast<unsigned __int128>(odd) << twos;
    while (value != 0) {
      result.digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
      value /= 10;
    }
    std::reverse(result.digits.begin(), result.digits.end());
    return result;
  }
  // odd x 2^-k = odd x 5^k x 10^-k, the product in base 10^9 limbs.
  constexpr uint64_t kBase = 1'000'000'000;
  std::vector<uint64_t> limbs{odd % kBase, odd / kBase};
  for (int64_t left = -twos; left > 0;) {
    int step = static_cast<int>(std::min<int64_t>(left, 13));  // 5^13 < 2^31
    uint64_t factor = 1;
    for (int i = 0; i < step; ++i) factor *= 5;
    uint64_t carry = 0;
    for (uint64_t& limb : limbs) {
      uint64_t product = limb * factor + carry;
      limb = product % kBase;
      carry = product / kBase;
    }
    while (carry != 0) {
      limbs.push_back(carry % kBase);
      carry /= kBase;
    }
    left -= step;
  }
  while (limbs.size() > 1 && limbs.back() == 0) limbs.pop_back();
  result.digits = std::to_string(limbs.back());
  for (size_t i = limbs.size() - 1; i-- > 0;) {
    std::string part = std::to_string(limbs[i]);
    result.digits.append(9 - part.size(), '0');
    result.digits += part;
  }
  result.exponent = twos;
  return result;
}

// The midpoint between the positive finite float with these bits and the next one up.
inline DigitsAndExponent midpointAbove(uint32_t bits) {
  uint32_t field = bits >> 23;
  uint64_t significand = bits & 0x7FFFFF;
  int64_t exponent = -149;
  if (field != 0) {
    significand |= 0x800000;
    exponent = -150 + static_cast<int64_t>(field);
  }
  return exactDyadic(2 * significand + 1, exponent - 1);
}

inline void incrementDigits(std::string& digits) {
  size_t at = digits.size();
  while (at > 0 && digits[at - 1] == '9') digits[--at] = '0';
  if (at == 0) {
    digits.insert(digits.begin(), '1');
  } else {
    ++digits[at - 1];
  }
}

// digits - 1 in the last place; digits must not be all zeros.
inline void decrementDigits(std::string& digits) {
  size_t at = digits.size();
  while (digits[at - 1] == '0') digits[--at] = '9';
  --digits[at - 1];
}

// One of five texts near a midpoint: the midpoint, just above or below it by a unit far past
// its last digit, or cut to fewer digits and rounded down or up there.
inline DigitsAndExponent perturbMidpoint(Random& random, DigitsAndExponent number, size_t tail) {
  switch (uniform(random, 0, 4)) {
    case 0:
      return number;
    case 1:
      number.digits.append(tail, '0');
      number.digits += '1';
      number.exponent -= static_cast<int64_t>(tail) + 1;
      return number;
    case 2:
      decrementDigits(number.digits);
      number.digits.append(tail, '9');
      number.exponent -= static_cast<int64_t>(tail);
      return number;
    default: {
      size_t keep = uniform(random, 1, number.digits.size());
      number.exponent += static_cast<int64_t>(number.digits.size() - keep);
      number.digits.resize(keep);
      if (uniform(random, 0, 1) == 0) incrementDigits(number.digits);
      return number;
    }
  }
}

// The oracle: std::from_chars<float>, which leaves the value unset when the result overflows
// to infinity or underflows to zero; those two are told apart by the position of the first
// nonzero digit.
inline bool oracleBits(std::string_view text, uint32_t& bits) {
  float value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) return false;
  if (error == std::errc{}) {
    bits = std::bit_cast<uint32_t>(value);
    return true;
  }
  if (error != std::errc::result_out_of_range) return false;
  bool negative = !text.empty() && text[0] == '-';
  size_t at = negative ? 1 : 0;
  int64_t beforePoint = 0;
  bool seenPoint = false;
  bool seenNonzero = false;
  for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
    if (text[at] == '.') {
      seenPoint = true;
    } else if (text[at] != '0' || seenNonzero) {
      seenNonzero = true;
      if (!seenPoint) ++beforePoint;
    } else if (seenPoint) {
      --beforePoint;
    }
  }
  int64_t exponent = 0;
  if (at < text.size()) {
    std::string_view digits = text.substr(at + 1);
    bool negativeExponent = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    for (char c : digits)
      exponent = std::min<int64_t>(exponent * 10 + (c - '0'), 1'000'000'000'000);
    if (negativeExponent) exponent = -exponent;
  }
  bool overflow = beforePoint + exponent > 0;
  bits = (overflow ? 0x7F800000u : 0u) | (negative ? 0x80000000u : 0u);
  return true;
}

// Multiplies a default count by the factor in VANTOR_DIFFERENTIAL_SCALE, if set.
inline uint64_t scaledCount(uint64_t count) {
  const char* scale = std::getenv("VANTOR_DIFFERENTIAL_SCALE");
  if (scale == nullptr) return count;
  double factor = std::strtod(scale, nullptr);
  return factor > 0 ? static_cast<uint64_t>(static_cast<double>(count) * factor) : count;
}

}  // namespace textio
