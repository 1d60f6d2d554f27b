// Free-format reading: separators, null values, the slash, quoted and undelimited character
// values, repeat counts, the records a read statement consumes, and the conditions of a read
// statement with their item numbers. Numeric values are read by numeric_input.
//
// A read statement, step by step:
//   beginStatement(source, number, wantsError, wantsEndOfFile);
//   TextUnit* unit = startRead(connection);
//   beginFreeFormatRead(*unit);
//   readItem(...) for each item of the list;
//   discardRecordRest();
//   finishRead(unit, itemListEmpty);
//   StatementOutcome outcome = endStatement();
//
// REAL items are handed to the sample parsers of textio/samples/ behind this header, in
// plain_items.h, which only the reader's own sources include: a statement that reads items
// compiles none of the vector forms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/records/text_unit.h"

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
// A CHARACTER item that also tells whether its value was longer than the item with a character
// other than a blank beyond the item's length, which the item then lost. Trailing blanks are
// no loss: the item is blank-padded anyway. `cut` is false when the item keeps its value.
void readCharacterItem(char* destination, size_t length, bool& cut);
inline void readIntegerItem(int32_t* destination) { readItem(ItemType::Integer, destination, 4); }

// One REAL item: the header scan's values and single items come here.
void readRealItem(float* destination);

// `count` REAL items stored one after the other from `items`, as many readRealItem calls would
// take them: the raster's run of items, which the sample parsers take while they can.
void readRealItems(float* items, int32_t count);

// Drops the statement state and discards the rest of the record the reader stands in.
void discardRecordRest();

}  // namespace textio
