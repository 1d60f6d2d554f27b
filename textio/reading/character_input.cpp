// CHARACTER values: undelimited and quoted values and the repeat counts in front of them.
#include "textio/reading/character_input.h"

#include <cstring>

namespace textio {
namespace {

// Runs to the next white space, comma, slash or end of the record, which is left in place.
void readUndelimited(TextUnit& unit, size_t begin, ValueText& text) {
  size_t end = begin;
  while (end < unit.recordLength && !(kCharacterClasses[unit.recordBytes[end]] & kTerminator))
    ++end;
  appendToValueText(text, reinterpret_cast<const char*>(unit.recordBytes) + begin, end - begin);
  unit.position = end;
}

// The opening delimiter `quote` has been taken. Record ends inside the value vanish; a doubled
// delimiter stands for one; the character after the closing delimiter is put back unchecked.
void readQuoted(CharacterSource& source, int quote, ValueText& text) {
  for (;;) {
    TextUnit& unit = *source.unit;
    if (source.pending == kNoCharacter && unit.position < unit.recordLength) {
      const unsigned char* begin = unit.recordBytes + unit.position;
      size_t rest = unit.recordLength - unit.position;
      const void* hit = std::memchr(begin, quote, rest);
      size_t count =
          hit ? static_cast<size_t>(static_cast<const unsigned char*>(hit) - begin) : rest;
      appendToValueText(text, reinterpret_cast<const char*>(begin), count);
      unit.position += count;
    }
    int c = takeCharacter(source);
    if (c == quote) {
      int after = takeCharacter(source);
      if (after != quote) {
        putBack(source, after);
        return;
      }
      appendToValueText(text, static_cast<char>(quote));
    } else if (c == kEndOfFileMark) {
      raiseEndOfFile(source);
      return;
    } else if (c == kEndOfRecordMark) {
      if (source.stopped) return;  // the next record could not be loaded
    } else {
      appendToValueText(text, static_cast<char>(c));
    }
  }
}

}  // namespace

ListValue readCharacterValue(CharacterSource& source, ValueText& text, int32_t itemNumber) {
  TextUnit& unit = *source.unit;
  ListValue value;
  value.kind = ValueKind::Character;
  size_t begin = unit.position;
  if (isDigit(unit.recordBytes[begin])) {
    size_t end = begin;
    uint64_t r = 0;
    while (end < unit.recordLength && isDigit(unit.recordBytes[end])) {
      r = appendDigit(r, unit.recordBytes[end++], kMaxRepeatCount);
    }
    if (characterAt(unit, end) == '*') {
      unit.position = end + 1;
      if (!acceptRepeatCount(source, r, itemNumber)) return value;
      value.repeatCount = static_cast<int32_t>(r);
      begin = end + 1;
      if (isTerminator(characterAt(unit, begin))) {
        value.kind = ValueKind::Null;
        return value;
      }
    }
  }
  int c = unit.recordBytes[begin];
  if (kCharacterClasses[c] & kQuote) {
    unit.position = begin + 1;
    readQuoted(source, c, text);
  } else {
    readUndelimited(unit, begin, text);
  }
  return value;
}

}  // namespace textio
