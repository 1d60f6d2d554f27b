// The REAL items of a read statement as the sample parsers of textio/samples/ take them; only
// the reader's own sources (free_format_reader.cpp, halved_read.cpp) include this header, so
// the vector forms are compiled there alone. Each parser takes only the samples it is sure of
// and leaves the rest, untouched, to the next; the general scan at the end takes everything. In the
// order they are tried, while nothing but a separator and a value can stand before the next item
// (plainItems.unit):
//   1. the integer run (integer_run.h, eight at a time in integer_run_avx2.h): whole numbers of
//      one to eight digits between single blanks, four at a time, inside 64-character windows;
//   2. where it takes none, the decimal run (decimal_run.h, decimal_run_avx2.h): decimals of at
//      most seven digits either side of the point, and whole numbers among them, two at a time;
//      after both miss, the runs wait kRunRetryItems items before they look again;
//   3. the sample window (sample_window.h): the same forms, one sample at a time from separator
//      to separator, where a window still fits in the record;
//   4. a sample after one blank (plain_integer.h): at most six digits and a terminator in eight
//      characters, near the record's end;
//   then, item by item in readRealItemInGeneral (free_format_reader.cpp):
//   5. a plain decimal after one blank (plain_decimal.h), then after any white space a plain
//      decimal or a whole number of at most eight digits up to 2^24 (plain_integer.h);
//   6. the general scan: separators, null values, repeat counts, then readRealValue
//      (numeric_input.h), where a plain whole number is tried once more first.
// Steps 1 to 4 take the raster's run of items (readRealItemsWatched, which the read in halves
// also drives); single items (readRealItem) try step 4, then 5 and 6.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textio/reading/free_format_reader.h"
#include "textio/records/text_unit.h"
#include "textio/samples/character_classes.h"
#include "textio/samples/decimal_run.h"
#include "textio/samples/decimal_run_avx2.h"
#include "textio/samples/eight_digits.h"
#include "textio/samples/integer_run.h"
#include "textio/samples/integer_run_avx2.h"
#include "textio/samples/plain_integer.h"
#include "textio/samples/sample_window.h"
#include "textio/vector_support.h"

namespace textio {

namespace reader_detail {

// The part of the read statement's state that the REAL item paths read and write; the rest
// lives in free_format_reader.cpp.
struct PlainItems {
  // The statement's connection while nothing but a separator and a value can stand before the
  // next item (not the first item, no repeat count running, nothing put back, no slash or
  // condition met); nullptr otherwise. The end-state check before an item is not needed then:
  // once the first item has passed, only a condition moves the connection from not at end, and
  // a condition stops the statement.
  TextUnit* unit = nullptr;
  int32_t itemNumber = 0;  // of the item the statement has come to, from 1
};
extern PlainItems plainItems;

}  // namespace reader_detail

// The index of the first character after the white space at the position of the current
// record, or the record's length.
inline size_t skipPlainSeparator(const TextUnit& unit) {
  size_t position = unit.position;
  while (position < unit.recordLength &&
         (kCharacterClasses[unit.recordBytes[position]] & kWhiteSpace)) {
    ++position;
  }
  return position;
}

// The general REAL item, with the other plain forms (a decimal sample, more white space, eight
// digits) tried first.
void readRealItemInGeneral(float* destination);

// After the integer and the decimal runs have found no four plain samples, the items they leave
// to the other plain paths before they look again: a record of other forms then costs them one
// look in this many items.
inline constexpr int32_t kRunRetryItems = 16;

// The integer run, or where it takes nothing the decimal run (decimals, or whole numbers mixed
// with them), in the forms the processor runs best.
inline int32_t takePlainRun(bool avx2, const unsigned char* record, size_t length, size_t& position,
                            float* items, int32_t count) {
#if defined(VANTOR_AVX2_FORMS)
  if (avx2) {
    int32_t taken = takeIntegerRunAvx2(record, length, position, items, count);
    return taken != 0 ? taken : takeDecimalRunAvx2(record, length, position, items, count);
  }
#else
  (void)avx2;
#endif
  int32_t taken = takeIntegerRun(record, length, position, items, count);
  return taken != 0 ? taken : takeDecimalRun(record, length, position, items, count);
}

// The plain samples of a record from `position`, into `items` up to `end`: the runs, the
// windows and single samples after one blank, until the record's end or a sample of another
// form. Returns the item after the last one taken, with `position` after its value.
inline float* takePlainItems(bool avx2, const unsigned char* record, size_t length,
                             size_t& position, float* items, float* end) {
  float* lookForRunAt = items;
  while (items != end) {
    if (items >= lookForRunAt) {
      int32_t left = static_cast<int32_t>(end - items);
      int32_t taken = takePlainRun(avx2, record, length, position, items, left);
      if (taken == 0) {
        lookForRunAt = items + std::min<ptrdiff_t>(kRunRetryItems, end - items);
      }
      items += taken;
      if (items == end) break;
    }
    if (kChunksAreLittleEndian && position + kSampleWindowReach <= length) {
      float* before = items;
      items = readSamplesInWindow(record, position, items, end);
      if (items != before) continue;
    }
    // Near the record's end, or a sample the windows do not take: one item at a time.
    if (!readSampleAfterBlank(record, length, position, items)) break;
    ++items;
  }
  return items;
}

// What readRealItemsWatched asks before it writes and where it may stop: nothing, for a read
// that runs through the whole list.
struct Unwatched {
  float* writableEnd(float*, float* end) { return end; }
  bool stopAtRecordEnd(const TextUnit&) { return false; }
  bool stopAfterItem() { return false; }
};

// REAL items stored one after the other from `items` up to `end`, as many readRealItem calls
// would take them. The raster's millions of samples come here: while the samples are plain, the
// record, the position and the item count stay in registers, and the statement state is brought
// up to date only when an item needs the general path. The watch says how far items may be
// written from where the read stands (where it gives no item, the read stops), whether to stop
// when a record's plain items are taken, and whether to stop after an item of the general path.
// Returns the item after the last one taken.
template <class Watch>
inline float* readRealItemsWatched(float* items, float* end, Watch& watch) {
  using reader_detail::plainItems;
  const bool avx2 = avx2InUse();
  while (items != end) {
    float* writable = watch.writableEnd(items, end);
    if (writable == items) return items;
    if (TextUnit* unit = plainItems.unit) {
      size_t position = unit->position;
      float* const first = items;
      items =
          takePlainItems(avx2, unit->recordBytes, unit->recordLength, position, items, writable);
      unit->position = position;
      plainItems.itemNumber += static_cast<int32_t>(items - first);
      if (items == end || watch.stopAtRecordEnd(*unit)) return items;
      if (items == writable) continue;
    }
    readRealItemInGeneral(items++);
    if (watch.stopAfterItem()) return items;
  }
  return items;
}

}  // namespace textio
