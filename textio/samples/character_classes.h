// The classes of the characters of free-format text, one table lookup per character: white
// space, comma, slash, quote, digit, and the terminators that end a number. The general reader
// and the sample parsers both sort characters by this one table.
//   ' ', '\t', '\r', '\n' → white space      ' ', ',', '/' → terminators      '5' → digit
#pragma once

#include <array>
#include <cstdint>

namespace textio {

enum CharacterClass : uint8_t {
  kWhiteSpace = 1,  // blank, tab, carriage return; and 10, the end-of-record mark
  kComma = 2,
  kSlash = 4,
  kQuote = 8,
  kDigit = 16,
  kTerminator = kWhiteSpace | kComma | kSlash,  // ends a number or an undelimited value
};

inline constexpr std::array<uint8_t, 256> kCharacterClasses = [] {
  std::array<uint8_t, 256> classes{};
  classes[' '] = classes['\t'] = classes['\r'] = classes['\n'] = kWhiteSpace;
  classes[','] = kComma;
  classes['/'] = kSlash;
  classes['\''] = classes['"'] = kQuote;
  for (int c = '0'; c <= '9'; ++c) classes[c] = kDigit;
  return classes;
}();

// For a character code or a mark (no mark is a digit).
inline bool isDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace textio
