// Record writing: one write statement becomes exactly one record, in free format or in the
// fields of an edit format such as "(A,F8.3)"; nearestInteger for the samples (the whole
// statement of a mirrored row of them is textio/rows/rounded_record.h).
//
// A write statement, step by step:
//   beginStatement(source, number, false, false);
//   beginWrite(connection, "(A,F8.3)");   // or nullptr for free format
//   writeCharacter("# pixsiz ", 9); writeReal(pixsiz);
//   endWrite();
//   endStatement();
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textio/records/text_unit.h"
#include "textio/writing/integer_text.h"
#include "textio/writing/nearest_integer.h"

namespace textio {

// Starts the record on the connection (-1 means the console). `editFormat` is a parenthesised
// list of descriptors (A, Iw, Fw.d, nX) or nullptr for free format.
void beginWrite(int32_t connection, const char* editFormat);
void writeCharacter(const char* text, size_t length);
inline void writeInteger(int32_t value);
void writeReal(float value);
void endWrite();

namespace writer_detail {

// The part of the write statement that the inline integer item reads; the rest of the
// statement lives in record_writer.cpp.
struct FreeItems {
  TextUnit* unit = nullptr;  // the record of a free-format statement still under way
};
extern FreeItems freeItems;

void writeIntegerInGeneral(int32_t value);

// Room the fast path below fills in one go: the separator and a word of eight characters.
inline constexpr size_t kFreeIntegerRoom = 9;

}  // namespace writer_detail

// An INTEGER item of a free-format statement with room in its record: the separator, then the
// digits as one word; only the item's own characters count, the rest of the word lies beyond
// the record and is written over later. Returns the new position, or 0 when the value has more
// than eight digits or is negative.
inline size_t writeFreeIntegerAt(unsigned char* record, size_t position, int32_t value) {
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (magnitude >= kEightDigitLimit) return 0;
  size_t length;
  uint64_t text = eightDigitText(magnitude, length);
  unsigned char* room = record + position;
  room[0] = ' ';
  std::memcpy(room + 1, &text, sizeof text);
  return position + 1 + length;
}

inline void writeInteger(int32_t value) {
  using namespace writer_detail;
  TextUnit* unit = freeItems.unit;
  if (std::endian::native == std::endian::little && unit != nullptr &&
      unit->position + kFreeIntegerRoom <= unit->recordCapacity) {
    if (size_t end = writeFreeIntegerAt(unit->record, unit->position, value)) {
      // In free format the position is always the furthest position written.
      unit->position = unit->recordLength = end;
      return;
    }
  }
  writeIntegerInGeneral(value);
}

// `count` INTEGER items, as many writeInteger calls would write them; `nextValue()` gives each
// value in turn. A row of samples comes here millions of times: while the values are short and
// the record has room, the record and the position stay in registers, and the statement state is
// brought up to date only when an item needs the general path.
template <class NextValue>
inline void writeIntegers(int32_t count, NextValue&& nextValue) {
  using namespace writer_detail;
  while (count > 0) {
    int32_t value = nextValue();
    --count;
    TextUnit* unit = freeItems.unit;
    if (std::endian::native == std::endian::little && unit != nullptr &&
        unit->recordCapacity >= kFreeIntegerRoom) {
      unsigned char* record = unit->record;
      size_t last = unit->recordCapacity - kFreeIntegerRoom;  // the last position with room
      size_t start = unit->position;
      size_t position = start;
      bool done = false;
      while (position <= last) {
        size_t end = writeFreeIntegerAt(record, position, value);
        if (end == 0) break;
        position = end;
        if (count == 0) {
          done = true;
          break;
        }
        value = nextValue();
        --count;
      }
      if (position != start) unit->position = unit->recordLength = position;
      if (done) return;
    }
    writeIntegerInGeneral(value);
  }
}

}  // namespace textio
