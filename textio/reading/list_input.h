// The pieces that the free-format reader shares with its value readers: the character source
// with its one-character push-back, the terminators among characters and marks (the character
// classes are the sample parsers' too, in samples/character_classes.h), the value a read
// yields, and the conditions that carry an item number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/records/text_unit.h"
#include "textio/samples/character_classes.h"

namespace textio {

inline constexpr int kNoCharacter = -2;

// Characters of the statement's connection. A byte is put back by stepping the position back
// over it (it is still in the record); a mark is put back into `pending`, because asking the
// connection again would load the next record or raise end of file.
struct CharacterSource {
  TextUnit* unit = nullptr;
  int pending = kNoCharacter;
  bool stopped = false;  // a condition has come back to the statement
};

// Out-of-line part of takeCharacter: the pending mark, or the end of the record.
int takeCharacterAtRecordEnd(CharacterSource& source);

inline int takeCharacter(CharacterSource& source) {
  TextUnit& unit = *source.unit;
  if (source.pending == kNoCharacter && unit.position < unit.recordLength) {
    return unit.recordBytes[unit.position++];
  }
  return takeCharacterAtRecordEnd(source);
}

inline void putBack(CharacterSource& source, int c) {
  if (c == kEndOfRecordMark || c == kEndOfFileMark) {
    source.pending = c;
  } else {
    --source.unit->position;
  }
}

// Takes characters up to the first one that is not white space, crossing record ends, and
// returns it taken.
int takeNonBlank(CharacterSource& source);

// For a character code or either mark; the end-of-file mark is a terminator.
inline bool isTerminator(int c) {
  return c == kEndOfFileMark || (kCharacterClasses[static_cast<uint8_t>(c)] & kTerminator);
}

// The character at `index` of the current record, or the mark that follows its last byte.
inline int characterAt(const TextUnit& unit, size_t index) {
  if (index < unit.recordLength) return unit.recordBytes[index];
  return unit.fileEnded ? kEndOfFileMark : kEndOfRecordMark;
}

enum class ValueKind : uint8_t { Null, Character, Integer, Real };

// What one value of the text gives: its kind, the number of items that receive it, and the 4
// bytes of an integer or real value (a character value's characters stay in the value text).
struct ListValue {
  ValueKind kind = ValueKind::Null;
  int32_t repeatCount = 1;
  uint32_t bits = 0;
};

// Raises the item-conversion condition with `format`, whose one %d is the item number.
void raiseItemCondition(CharacterSource& source, const char* format, int32_t itemNumber);

// The character at `index` of the current record (or the mark after it) broke the value: it is
// taken, and the condition is raised.
void failAt(CharacterSource& source, size_t index, const char* format, int32_t itemNumber);

// End of file where a value should begin or inside a quoted value: the connection is past its
// end. Nothing is raised when a condition already came back while the record was loaded.
void raiseEndOfFile(CharacterSource& source);

// Larger repeat counts are refused: one value may serve that many items at most.
inline constexpr uint64_t kMaxRepeatCount = 200'000'000;

// A repeat count r, its digits read up to the asterisk (held at kMaxRepeatCount + 1 once past
// it). Raises the zero or overflow condition and returns false when r is not allowed.
bool acceptRepeatCount(CharacterSource& source, uint64_t r, int32_t itemNumber);

// The decimal value of digits as they come, held at `limit` + 1 once it passes `limit`.
inline uint64_t appendDigit(uint64_t value, int c, uint64_t limit) {
  value = value * 10 + static_cast<uint64_t>(c - '0');
  return value > limit ? limit + 1 : value;
}

}  // namespace textio
