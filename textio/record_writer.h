// Record writing: one write statement becomes exactly one record, in free format or in the
// fields of an edit format such as "(A,F8.3)"; and nearestInteger for the samples.
//
// A write statement, as the tool writes it:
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

#include "textio/integer_text.h"
#include "textio/nearest_integer.h"
#include "textio/text_unit.h"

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

// A row of samples comes here millions of times, so a free-format item of up to eight digits
// is written in place: the separator, then the digits as one word; only the item's own
// characters count, the rest of the word lies beyond the record and is written over later.
inline void writeInteger(int32_t value) {
  using namespace writer_detail;
  TextUnit* unit = freeItems.unit;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (std::endian::native == std::endian::little && unit != nullptr &&
      magnitude < kEightDigitLimit && unit->position + kFreeIntegerRoom <= unit->recordCapacity) {
    size_t length;
    uint64_t text = eightDigitText(magnitude, length);
    size_t position = unit->position;
    unsigned char* room = unit->record + position;
    room[0] = ' ';
    std::memcpy(room + 1, &text, sizeof text);
    // In free format the position is always the furthest position written.
    unit->position = unit->recordLength = position + 1 + length;
    return;
  }
  writeIntegerInGeneral(value);
}

}  // namespace textio
