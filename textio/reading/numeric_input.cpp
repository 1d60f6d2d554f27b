// The grammar of INTEGER and REAL values, read in place from the current record: a number
// always ends at or before the record's end, so its digits are handed over where they stand.
#include "textio/reading/numeric_input.h"

namespace textio {
namespace {

constexpr const char* kBadIntegerText = "Bad integer for item %d in list input";
constexpr const char* kIntegerOverflowText = "Integer overflow while reading item %d";
constexpr const char* kBadRealText = "Bad real number in item %d of list input";
constexpr const char* kBadInfinityText = "Bad infinity in item %d of list input";
constexpr const char* kBadNotANumberText = "Bad not-a-number in item %d of list input";

// The largest magnitude an INTEGER value may have; -2147483648 is out of range as well.
constexpr uint64_t kLargestIntegerMagnitude = 2'147'483'647;

constexpr uint32_t kSignBit = 0x8000'0000;
constexpr uint32_t kInfinityBits = 0x7F80'0000;
constexpr uint32_t kFractionMask = 0x007F'FFFF;
constexpr uint32_t kPlainNotANumberFraction = 0x0E'A46B;
// A zero payload would spell infinity; the quiet bit keeps it a not-a-number.
constexpr uint32_t kQuietNotANumberFraction = 0x40'0000;

// Digits at `begin`, up to `digitsEnd`, directly followed by an asterisk: a repeat count.
// Returns the index just after the asterisk. After a refused count the source is stopped.
size_t readRepeatCount(CharacterSource& source, size_t begin, size_t digitsEnd, ListValue& value,
                       int32_t itemNumber) {
  TextUnit& unit = *source.unit;
  uint64_t r = 0;
  for (size_t i = begin; i < digitsEnd; ++i)
    r = appendDigit(r, unit.recordBytes[i], kMaxRepeatCount);
  unit.position = digitsEnd + 1;
  if (acceptRepeatCount(source, r, itemNumber)) value.repeatCount = static_cast<int32_t>(r);
  return digitsEnd + 1;
}

// The end of the digits at `begin`, when an asterisk follows them; else `begin`.
size_t findRepeatCount(const TextUnit& unit, size_t begin) {
  size_t end = skipDigits(unit.recordBytes, begin, unit.recordLength);
  return end != begin && end < unit.recordLength && unit.recordBytes[end] == '*' ? end : begin;
}

bool isLetter(int c, char lowerCase) { return c == lowerCase || c == lowerCase - 'a' + 'A'; }

// Checks that `letters` follow at `index`; on a wrong one, raises with `format` and returns
// false.
bool matchLetters(CharacterSource& source, size_t& index, const char* letters, const char* format,
                  int32_t itemNumber) {
  for (; *letters != 0; ++letters, ++index) {
    if (!isLetter(characterAt(*source.unit, index), *letters)) {
      failAt(source, index, format, itemNumber);
      return false;
    }
  }
  return true;
}

int hexDigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "inf", "infinity" or "nan", "nan(hex digits)", in any case, at `index`. What follows a
// complete spelling is left for the next value.
void readSpecialReal(CharacterSource& source, size_t index, bool negative, ListValue& value,
                     int32_t itemNumber) {
  TextUnit& unit = *source.unit;
  uint32_t sign = negative ? kSignBit : 0;
  if (isLetter(characterAt(unit, index), 'i')) {
    if (!matchLetters(source, index, "inf", kBadInfinityText, itemNumber)) return;
    if (isLetter(characterAt(unit, index), 'i') &&
        !matchLetters(source, index, "inity", kBadInfinityText, itemNumber)) {
      return;
    }
    unit.position = index;
    value.bits = sign | kInfinityBits;
    return;
  }
  if (!matchLetters(source, index, "nan", kBadNotANumberText, itemNumber)) return;
  uint32_t fraction = kPlainNotANumberFraction;
  if (characterAt(unit, index) == '(') {
    fraction = 0;
    for (++index;; ++index) {
      int c = characterAt(unit, index);
      if (c == ')') break;
      int digit = hexDigitValue(c);
      if (digit < 0) {
        failAt(source, index, kBadNotANumberText, itemNumber);
        return;
      }
      fraction = ((fraction << 4) | static_cast<uint32_t>(digit)) & kFractionMask;
    }
    ++index;
    if (fraction == 0) fraction = kQuietNotANumberFraction;
  }
  unit.position = index;
  value.bits = sign | kInfinityBits | fraction;
}

// One or more exponent digits at `index`, saturated; moves the index past them, or fails there
// when there is no digit.
bool readExponentDigits(CharacterSource& source, size_t& index, bool negative, int64_t& exponent,
                        int32_t itemNumber) {
  const TextUnit& unit = *source.unit;
  if (!isDigit(characterAt(unit, index))) {
    failAt(source, index, kBadRealText, itemNumber);
    return false;
  }
  uint64_t magnitude = 0;
  for (; index < unit.recordLength && isDigit(unit.recordBytes[index]); ++index) {
    magnitude = appendDigit(magnitude, unit.recordBytes[index], kExponentSaturation - 1);
  }
  exponent = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

// Mantissa, exponent and terminator from `begin`, where the sign (if any) has been passed;
// the integer digits run up to `index`.
void readRealNumber(CharacterSource& source, size_t begin, size_t index, bool negative,
                    ListValue& value, int32_t itemNumber) {
  TextUnit& unit = *source.unit;
  DecimalText number;
  number.negative = negative;
  index = scanMantissa(unit.recordBytes, unit.recordLength, begin, index, number);
  int c = characterAt(unit, index);
  if (!isTerminator(c)) {
    // An exponent letter, or a sign right after the mantissa (‹1.5-3›), opens the exponent.
    if (isLetter(c, 'e') || isLetter(c, 'd') || c == '+' || c == '-') {
      if (c != '+' && c != '-') c = characterAt(unit, ++index);
      bool exponentNegative = c == '-';
      if (c == '+' || c == '-') ++index;
      if (!readExponentDigits(source, index, exponentNegative, number.exponent, itemNumber)) {
        return;
      }
      c = characterAt(unit, index);
    }
    if (!isTerminator(c)) {
      failAt(source, index, kBadRealText, itemNumber);
      return;
    }
  }
  unit.position = index;
  float real = number.integerCount + number.fractionCount == 0 ? (negative ? -0.0f : 0.0f)
                                                               : decimalToFloat(number);
  std::memcpy(&value.bits, &real, sizeof real);
}

}  // namespace

ListValue readIntegerValue(CharacterSource& source, int32_t itemNumber) {
  TextUnit& unit = *source.unit;
  ListValue value;
  value.kind = ValueKind::Integer;
  size_t index = unit.position;
  size_t digitsEnd = findRepeatCount(unit, index);
  if (digitsEnd != index) {
    index = readRepeatCount(source, index, digitsEnd, value, itemNumber);
    if (source.stopped) return value;
    if (isTerminator(characterAt(unit, index))) {
      value.kind = ValueKind::Null;
      return value;
    }
  }
  int c = characterAt(unit, index);
  bool negative = c == '-';
  if (c == '+' || c == '-') c = characterAt(unit, ++index);
  if (!isDigit(c)) {
    failAt(source, index, kBadIntegerText, itemNumber);
    return value;
  }
  // The whole value is taken up to its terminator before its magnitude is judged.
  uint64_t magnitude = 0;
  for (; isDigit(c); c = characterAt(unit, ++index)) {
    magnitude = appendDigit(magnitude, c, kLargestIntegerMagnitude);
  }
  if (!isTerminator(c)) {
    failAt(source, index, kBadIntegerText, itemNumber);
    return value;
  }
  unit.position = index;
  if (magnitude > kLargestIntegerMagnitude) {
    raiseItemCondition(source, kIntegerOverflowText, itemNumber);
    return value;
  }
  uint32_t bits = static_cast<uint32_t>(magnitude);
  value.bits = negative ? 0u - bits : bits;
  return value;
}

ListValue readRealValue(CharacterSource& source, int32_t itemNumber) {
  TextUnit& unit = *source.unit;
  ListValue value;
  value.kind = ValueKind::Real;
  size_t start = unit.position;
  size_t digitsEnd = skipDigits(unit.recordBytes, start, unit.recordLength);
  if (digitsEnd != start) {
    if (digitsEnd == unit.recordLength || unit.recordBytes[digitsEnd] != '*') {
      readRealNumber(source, start, digitsEnd, false, value, itemNumber);
      return value;
    }
    // After a repeat count: a null value, or a mantissa with or without a sign, but no special
    // spelling.
    size_t index = readRepeatCount(source, start, digitsEnd, value, itemNumber);
    if (source.stopped) return value;
    int c = characterAt(unit, index);
    if (isTerminator(c)) {
      value.kind = ValueKind::Null;
      return value;
    }
    if (c == '+' || c == '-') ++index;
    readRealNumber(source, index, skipDigits(unit.recordBytes, index, unit.recordLength), c == '-',
                   value, itemNumber);
    return value;
  }
  size_t index = start;
  int c = unit.recordBytes[index];
  bool negative = c == '-';
  if (c == '+' || c == '-') c = characterAt(unit, ++index);
  // Special spellings stand at the start of the value or right after its sign.
  if (isLetter(c, 'i') || isLetter(c, 'n')) {
    readSpecialReal(source, index, negative, value, itemNumber);
    return value;
  }
  if (index == start && c != '.') {
    failAt(source, index, kBadRealText, itemNumber);
    return value;
  }
  readRealNumber(source, index, skipDigits(unit.recordBytes, index, unit.recordLength), negative,
                 value, itemNumber);
  return value;
}

}  // namespace textio
