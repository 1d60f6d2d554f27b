// Free-format reading: the statement state, separators, null values, the slash, repeat counts
// as they pass from item to item, and the records a read statement consumes.
#include "textio/reading/free_format_reader.h"

#include <cstdio>
#include <cstring>

#include "textio/failure_report.h"
#include "textio/reading/character_input.h"
#include "textio/reading/list_input.h"
#include "textio/reading/numeric_input.h"
#include "textio/reading/plain_items.h"
#include "textio/reading/value_text.h"
#include "textio/samples/plain_decimal.h"
#include "textio/samples/plain_integer.h"

namespace textio {
namespace {

// One statement's state; nothing of it outlives the statement.
// The item number and the plain-item flag live in reader_detail::plainItems, shared with the
// REAL item paths of plain_items.h.
struct FreeFormatReader {
  CharacterSource source;
  bool firstItem = false;
  bool inputComplete = false;
  int32_t repeatCount = 0;  // items still to receive the current value
  ListValue current;
  ValueText text;  // a character value's characters
};

FreeFormatReader reader;
using reader_detail::plainItems;

// Where the CHARACTER item being read notes that its value lost characters other than blanks;
// nullptr for every other item.
bool* characterCutNote = nullptr;

bool holdsNonBlank(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != ' ') return true;
  }
  return false;
}

constexpr const char* kWrongTypeText = "Read type %s where %s was expected for item %d";

const char* typeName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Character:
      return "CHARACTER";
    case ValueKind::Integer:
      return "INTEGER";
    default:
      return "REAL";
  }
}

ValueKind kindOf(ItemType type) {
  switch (type) {
    case ItemType::Character:
      return ValueKind::Character;
    case ItemType::Integer:
      return ValueKind::Integer;
    default:
      return ValueKind::Real;
  }
}

// The separator before every value but the first: white space, or one comma with white space
// around it; a slash instead ends the statement's input. Returns false after a slash.
bool takeSeparator(FreeFormatReader& r) {
  int c = takeNonBlank(r.source);
  if (c == ',') {
    c = takeNonBlank(r.source);
  } else if (c == '/') {
    r.inputComplete = true;
    return false;
  }
  putBack(r.source, c);
  return true;
}

void dropCurrentValue(FreeFormatReader& r) {
  r.repeatCount = 0;
  r.current = ListValue{};
  if (r.text.length != 0) releaseValueText(r.text);
}

void storeCurrentValue(const FreeFormatReader& r, void* destination, size_t length) {
  switch (r.current.kind) {
    case ValueKind::Null:
      return;
    case ValueKind::Character: {
      size_t count = r.text.length < length ? r.text.length : length;
      if (characterCutNote != nullptr) {
        *characterCutNote = holdsNonBlank(r.text.bytes + count, r.text.length - count);
      }
      std::memcpy(destination, r.text.bytes, count);
      std::memset(static_cast<char*>(destination) + count, ' ', length - count);
      return;
    }
    default:
      std::memcpy(destination, &r.current.bits, sizeof r.current.bits);
  }
}

// A later item of a repeat count: it reads no text and takes the value if its type suits.
void storeRepeatedValue(FreeFormatReader& r, ItemType type, void* destination, size_t length) {
  ValueKind wanted = kindOf(type);
  if (r.current.kind != ValueKind::Null && r.current.kind != wanted) {
    char text[128];
    std::snprintf(text, sizeof text, kWrongTypeText, typeName(r.current.kind), typeName(wanted),
                  static_cast<int>(plainItems.itemNumber));
    r.source.stopped = true;
    raiseCondition(ConditionKind::ItemConversion, text);
    return;
  }
  storeCurrentValue(r, destination, length);
  if (--r.repeatCount == 0) dropCurrentValue(r);
}

// Nothing but a separator and a value stands before the next item: not the first item, no
// repeat count running, nothing put back, no slash or condition met.
void updatePlainItemNext(FreeFormatReader& r) {
  bool plain = !r.source.stopped && !r.inputComplete && r.repeatCount == 0 &&
               r.source.pending == kNoCharacter;
  plainItems.unit = plain ? r.source.unit : nullptr;
}

// Reads one value by the item's type from its first character, which stands at the position
// of the current record and is no terminator, and stores it.
void readValueInRecord(FreeFormatReader& r, ItemType type, void* destination, size_t length) {
  CharacterSource& source = r.source;
  switch (type) {
    case ItemType::Character:
      r.current = readCharacterValue(source, r.text, plainItems.itemNumber);
      break;
    case ItemType::Integer:
      r.current = readIntegerValue(source, plainItems.itemNumber);
      break;
    case ItemType::Real:
      r.current = readRealValue(source, plainItems.itemNumber);
      break;
  }
  if (source.stopped) return;
  r.repeatCount = r.current.repeatCount;
  storeCurrentValue(r, destination, length);
  if (--r.repeatCount == 0) dropCurrentValue(r);
}

// Reads one value where a value should begin, and stores it.
void readValue(FreeFormatReader& r, ItemType type, void* destination, size_t length) {
  CharacterSource& source = r.source;
  if (source.pending != kNoCharacter) {
    // Only a mark waits here: the end of the file where the value should begin.
    if (source.pending == kEndOfFileMark) raiseEndOfFile(source);
    return;
  }
  TextUnit& unit = *source.unit;
  // A comma or slash here is a null value; it stays for the separator.
  if (kCharacterClasses[unit.recordBytes[unit.position]] & kTerminator) return;
  if (type == ItemType::Real && readPlainReal(unit, unit.position, destination)) return;
  readValueInRecord(r, type, destination, length);
}

// Every item but those of readItem's own path.
void takeItem(FreeFormatReader& r, ItemType type, void* destination, size_t length) {
  CharacterSource& source = r.source;
  if (!source.stopped && source.unit->endState != EndState::NotAtEnd) {
    source.stopped = !beginItemTransfer(*source.unit);
  }
  ++plainItems.itemNumber;
  if (source.stopped) return;
  if (r.firstItem) {
    r.firstItem = false;
    r.inputComplete = false;
    // Empty records and records of blanks before the first value are consumed.
    int c = takeNonBlank(source);
    putBack(source, c);
  } else {
    if (r.inputComplete) return;
    if (r.repeatCount > 0) {
      storeRepeatedValue(r, type, destination, length);
      return;
    }
    if (!takeSeparator(r)) return;
  }
  if (source.stopped) return;  // loading a record raised a condition
  readValue(r, type, destination, length);
}

// readItem's own path, once a plain digit run has not served. Out of line, so that the plain
// path needs no frame of its own.
[[gnu::noinline]] void readValueAfterBlanks(FreeFormatReader& r, ItemType type, void* destination,
                                            size_t length) {
  readValueInRecord(r, type, destination, length);
  updatePlainItemNext(r);
}

// Every other item, out of line for the same reason.
[[gnu::noinline]] void readItemInGeneral(FreeFormatReader& r, ItemType type, void* destination,
                                         size_t length) {
  takeItem(r, type, destination, length);
  updatePlainItemNext(r);
}

}  // namespace

namespace reader_detail {
PlainItems plainItems;
}  // namespace reader_detail

void beginFreeFormatRead(TextUnit& unit) {
  FreeFormatReader& r = reader;
  r.source.unit = &unit;
  r.source.pending = kNoCharacter;
  r.source.stopped = statementHasOutcome();
  plainItems.itemNumber = 0;
  plainItems.unit = nullptr;
  r.firstItem = true;
  r.inputComplete = false;
  r.repeatCount = 0;
  r.current = ListValue{};
}

// The general item; the REAL paths (readRealItem, readRealItems) have tried the plain
// sample first when they could.
// While the plain-item flag holds and the next value begins in the current record after white
// space alone, that white space is the whole separator.
void readItem(ItemType type, void* destination, size_t length) {
  FreeFormatReader& r = reader;
  if (plainItems.unit != nullptr) {
    TextUnit& unit = *plainItems.unit;
    size_t position = skipPlainSeparator(unit);
    if (position < unit.recordLength &&
        !(kCharacterClasses[unit.recordBytes[position]] & kTerminator)) {
      ++plainItems.itemNumber;
      unit.position = position;
      readValueAfterBlanks(r, type, destination, length);
      return;
    }
  }
  readItemInGeneral(r, type, destination, length);
}

void readCharacterItem(char* destination, size_t length, bool& cut) {
  cut = false;
  characterCutNote = &cut;
  readItem(ItemType::Character, destination, length);
  characterCutNote = nullptr;
}

void readRealItemInGeneral(float* destination) {
  if (plainItems.unit != nullptr) {
    TextUnit& unit = *plainItems.unit;
    // A decimal sample after one blank, the raster's other usual form, before the general scan.
    size_t position = unit.position;
    if (position < unit.recordLength && unit.recordBytes[position] == ' ' &&
        readPlainDecimal(unit, position + 1, destination)) {
      ++plainItems.itemNumber;
      return;
    }
    position = skipPlainSeparator(unit);
    if (position < unit.recordLength && (readPlainDecimal(unit, position, destination) ||
                                         readPlainReal(unit, position, destination))) {
      ++plainItems.itemNumber;
      return;
    }
  }
  readItem(ItemType::Real, destination, 4);
}

void readRealItem(float* destination) {
  TextUnit* unit = plainItems.unit;
  if (unit != nullptr &&
      readSampleAfterBlank(unit->recordBytes, unit->recordLength, unit->position, destination)) {
    ++plainItems.itemNumber;
    return;
  }
  readRealItemInGeneral(destination);
}

void readRealItems(float* items, int32_t count) {
  if (count <= 0) return;
  Unwatched watch;
  readRealItemsWatched(items, items + count, watch);
}

void discardRecordRest() {
  FreeFormatReader& r = reader;
  CharacterSource& source = r.source;
  dropCurrentValue(r);
  plainItems.unit = nullptr;
  if (source.unit == nullptr) return;
  int c = source.pending;
  source.pending = kNoCharacter;
  // The put-back character first; then up to the mark after the record the reader stands in,
  // which is the next record when a condition left the reader past its record's mark.
  while (c != kEndOfRecordMark && c != kEndOfFileMark) {
    TextUnit& unit = *source.unit;
    if (unit.position < unit.recordLength) unit.position = unit.recordLength;
    c = nextCharAtRecordEnd(unit);
  }
  source.unit = nullptr;
}

}  // namespace textio
