// Test support for the Fw.3 checks: the field text of a float computed independently of the
// writer, in 128-bit integer arithmetic on its significand and exponent.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace textio::reference {

// The reference: N = round(|x| * 1000), halves to even, in 128-bit integer arithmetic on the
// significand and exponent; then the text and the fitting rules written out plainly.
inline std::string fixedField(float value, int width) {
  if (std::isnan(value)) return std::string(width - 3, ' ') + "NaN";
  if (std::isinf(value)) return std::string(width - 4, ' ') + (value > 0 ? "+Inf" : "-Inf");
  uint32_t bits = std::bit_cast<uint32_t>(value);
  bool negative = (bits >> 31) != 0;
  uint32_t biased = (bits >> 23) & 0xff;
  unsigned __int128 f = bits & 0x7fffff;
  int e = biased == 0 ? -149 : static_cast<int>(biased) - 150;
  if (biased != 0) f |= 1u << 23;
  if (e > 20) return std::string(width, '*');  // |x| >= 2^44: far too long for either field
  unsigned __int128 n = 0;
  if (e >= 0) {
    n = (f << e) * 1000;
  } else if (-e < 100) {
    unsigned __int128 scaled = f * 1000;
    unsigned __int128 quotient = scaled >> -e;
    unsigned __int128 rest = scaled - (quotient << -e);
    unsigned __int128 half = static_cast<unsigned __int128>(1) << (-e - 1);
    if (rest > half || (rest == half && (quotient & 1) != 0)) ++quotient;
    n = quotient;
  }  // below 2^-99 the product stays below 2^-64 of a unit: zero
  uint64_t whole = static_cast<uint64_t>(n / 1000);
  uint64_t fraction = static_cast<uint64_t>(n % 1000);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(fraction));
  std::string text = negative ? "-" : "";
  text += std::to_string(whole);
  text += '.';
  text += digits;
  int length = static_cast<int>(text.size());
  if (length <= width) return std::string(width - length, ' ') + text;
  size_t zero = negative ? 1 : 0;
  if (length == width + 1 && text[zero] == '0') return text.substr(0, zero) + text.substr(zero + 1);
  if (length == width + 2 && text == "-0.000") return ".000";
  return std::string(width, '*');
}

}  // namespace textio::reference
