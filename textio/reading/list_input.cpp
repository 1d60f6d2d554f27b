// The character source of free-format reading and the conditions that name an item.
#include "textio/reading/list_input.h"

#include <cstdio>

#include "textio/failure_report.h"

namespace textio {

int takeCharacterAtRecordEnd(CharacterSource& source) {
  if (source.pending != kNoCharacter) {
    int c = source.pending;
    source.pending = kNoCharacter;
    return c;
  }
  int c = nextCharAtRecordEnd(*source.unit);
  // Loading the next record may raise a condition that comes back to the statement.
  if (!source.stopped) source.stopped = statementHasOutcome();
  return c;
}

int takeNonBlank(CharacterSource& source) {
  for (;;) {
    TextUnit& unit = *source.unit;
    if (source.pending == kNoCharacter) {
      size_t position = unit.position;
      while (position < unit.recordLength &&
             (kCharacterClasses[unit.recordBytes[position]] & kWhiteSpace)) {
        ++position;
      }
      if (position < unit.recordLength) {
        unit.position = position + 1;
        return unit.recordBytes[position];
      }
      if (unit.position < position) unit.position = position;
    }
    int c = takeCharacterAtRecordEnd(source);
    if (c == kEndOfFileMark || !(kCharacterClasses[static_cast<uint8_t>(c)] & kWhiteSpace)) {
      return c;
    }
  }
}

void raiseItemCondition(CharacterSource& source, const char* format, int32_t itemNumber) {
  char text[128];
  std::snprintf(text, sizeof text, format, static_cast<int>(itemNumber));
  source.stopped = true;
  raiseCondition(ConditionKind::ItemConversion, text);
}

void failAt(CharacterSource& source, size_t index, const char* format, int32_t itemNumber) {
  TextUnit& unit = *source.unit;
  if (index < unit.recordLength) {
    unit.position = index + 1;
  } else {
    // The mark after the record broke the value; once it is taken, the end of the statement
    // discards the whole next record.
    unit.position = unit.recordLength;
    (void)nextChar(unit);
  }
  raiseItemCondition(source, format, itemNumber);
}

void raiseEndOfFile(CharacterSource& source) {
  if (source.stopped) return;
  source.stopped = true;
  meetEndOfFile(*source.unit);
}

constexpr const char* kZeroRepeatCountText = "Zero repeat count in item %d of list input";
constexpr const char* kRepeatCountOverflowText = "Repeat count overflow in item %d of list input";

bool acceptRepeatCount(CharacterSource& source, uint64_t r, int32_t itemNumber) {
  if (r == 0) {
    raiseItemCondition(source, kZeroRepeatCountText, itemNumber);
    return false;
  }
  if (r > kMaxRepeatCount) {
    raiseItemCondition(source, kRepeatCountOverflowText, itemNumber);
    return false;
  }
  return true;
}

}  // namespace textio
