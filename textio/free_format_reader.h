// Free-format reading: separators, null values, the slash, quoted and undelimited character
// values, repeat counts, the records a read statement consumes, and the conditions of a read
// statement with their item numbers. Numeric values are read by numeric_input.
//
// A read statement, as the tool writes it:
//   beginStatement(source, number, wantsError, wantsEndOfFile);
//   TextUnit* unit = startRead(connection);
//   beginFreeFormatRead(*unit);
//   readItem(...) for each item of the list;
//   discardRecordRest();
//   finishRead(unit, itemListEmpty);
//   StatementOutcome outcome = endStatement();
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/text_unit.h"

namespace textio {

enum class ItemType { Character, Integer, Real };

// Starts the reader's statement state on the connection that startRead returned: item number 0,
// first-item flag set.
void beginFreeFormatRead(TextUnit& unit);

// Takes one value for the next item of the list. `length` is the item's length in characters
// for CHARACTER items, 4 for INTEGER and REAL items. The item keeps its value unless exactly one
// value is stored into it.
void readItem(ItemType type, void* destination, size_t length);

inline void readCharacterItem(char* destination, size_t length) {
  readItem(ItemType::Character, destination, length);
}
inline void readIntegerItem(int32_t* destination) { readItem(ItemType::Integer, destination, 4); }
inline void readRealItem(float* destination) { readItem(ItemType::Real, destination, 4); }

// Drops the statement state and discards the rest of the record the reader stands in.
void discardRecordRest();

}  // namespace textio
