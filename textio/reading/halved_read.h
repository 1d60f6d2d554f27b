// The raster read in two halves, on two threads. This thread reads the list's items from the
// first half of the file as readRealItems does, while a second thread takes the records of the
// second half, from its last block backwards, and stores their items from the end of the list
// down. When this thread has taken the last item of the record just before the second half, the
// two counts tell whether the second half's items are the rest of the list.
//
// Takes: a second half of records that hold nothing but plain samples (whole numbers of up to
// eight digits and decimals of digits, a point and digits, between blanks, tabs and line ends),
// whose items are exactly the rest of the list; the read then ends in the record of the last
// item, as the general path would leave it.
// Leaves to the general path, which reads on from where this thread stopped, and sets the items
// the second thread stored back to zero: any other form in the second half (a sign, an exponent,
// a comma, a slash, a quote, a repeat count), a file that does not end in a line feed, a record
// longer than a block, a file with fewer or more items than the list, a first half that reaches
// the second in any state but right after a plain item, and any condition.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/records/text_unit.h"

namespace textio {

// `count` REAL items stored from `items`, exactly as readRealItems stores them, in a read
// statement on `unit` that has taken no item yet. The items must hold zeros: where the second
// half is left to the general path, the items it stored are set back to zero. Reads in one
// thread where the file is not a regular file, its rest too small to gain from a second one, or
// no other processor is free.
void readRealItemsInHalves(TextUnit* unit, float* items, int32_t count);

// For tests and fuzz targets: the smallest rest of the file (after the statement's first
// record) that is read in halves, and the size of the blocks in which the second half is read;
// the second thread then starts however busy the processors are.
void setHalvedReadSizes(int64_t smallestRest, size_t blockBytes);
// Back to the sizes the tool runs with.
void resetHalvedReadSizes();
// How many reads so far took their second half whole, for tests that must know the second
// thread's path ran.
int64_t secondHalvesTaken();

}  // namespace textio
