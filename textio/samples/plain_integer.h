// The whole-number samples' fast paths, one sample at a time: a sample right after one blank
// within one chunk of eight characters, and a plain run of digits at a position. Both are exact
// as floats; anything else is left, untouched, to the other paths.
//   ‹ 65535 › → 65535 after one blank    ‹16777216› → 16777216    ‹16777217›, ‹-3›, ‹3.› → not here
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textio/records/text_unit.h"
#include "textio/samples/character_classes.h"
#include "textio/samples/eight_digits.h"

namespace textio {

// The separator and the sample as the raster usually holds them: one blank, then at most six
// digits and a terminator, all within the eight characters at `position` of `record` (whose
// length is `length`). Such a sample (below 10^6, so exact as a float) is stored and `position`
// moved to its terminator; anything else returns false, touching nothing.
inline bool readSampleAfterBlank(const unsigned char* record, size_t length, size_t& position,
                                 float* destination) {
  if constexpr (!kChunksAreLittleEndian) return false;
  if (position + 8 > length) return false;
  uint64_t chunk;
  std::memcpy(&chunk, record + position, sizeof chunk);
  if ((chunk & 0xFF) != ' ') return false;
  // The blank shifted out leaves a zero byte on top, which is no digit and no terminator.
  uint64_t offsets = digitOffsets(chunk >> 8);
  int count = countLeadingDigitOffsets(offsets);
  if (count == 0) return false;
  unsigned after = static_cast<unsigned>((chunk >> 8) >> (8 * count)) & 0xFF;
  if (!(kCharacterClasses[after] & kTerminator)) return false;
  *destination = static_cast<float>(valueOfLeadingDigitOffsets(offsets, count));
  position += 1 + static_cast<size_t>(count);
  return true;
}

// Every integer up to 2^24 is exact in binary32, so such a sample needs no rounding.
inline constexpr uint32_t kLargestExactInteger = 16'777'216;

// The samples' fast path: a plain run of at most eight digits worth at most 2^24, followed by
// a terminator, at `position` of the current record (which holds at least one character
// there). Stores it and moves the position to the terminator; returns false, touching
// nothing, for anything else.
inline bool readPlainReal(TextUnit& unit, size_t position, void* destination) {
  const unsigned char* begin = unit.recordBytes + position;
  size_t rest = unit.recordLength - position;
  uint32_t value = 0;
  size_t count = 0;
  if (kChunksAreLittleEndian && rest > 8) {
    // Eight characters and the one after them all lie in the record.
    uint64_t chunk;
    std::memcpy(&chunk, begin, sizeof chunk);
    count = static_cast<size_t>(countLeadingDigits(chunk));
    if (count == 0) return false;
    unsigned after = count < 8 ? static_cast<unsigned>(chunk >> (8 * count)) & 0xFF : begin[8];
    if (!(kCharacterClasses[after] & kTerminator)) return false;
    value = valueOfLeadingDigits(chunk, static_cast<int>(count));
  } else {
    while (count < rest && count < 8 && isDigit(begin[count])) {
      value = value * 10 + static_cast<uint32_t>(begin[count++] - '0');
    }
    if (count == 0 || (count < rest && !(kCharacterClasses[begin[count]] & kTerminator))) {
      return false;
    }
  }
  if (value > kLargestExactInteger) return false;
  unit.position = position + count;
  float real = static_cast<float>(value);
  std::memcpy(destination, &real, sizeof real);
  return true;
}

}  // namespace textio
