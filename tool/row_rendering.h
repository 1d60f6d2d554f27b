// Rows of the output image rendered ahead of their statements on a second thread: while the
// main thread's row statements hand rows to the system, the rendering thread turns the rows
// after them into text, into a ring of slots.
//
// The rendering thread reads the grid, which nothing changes once the load is done, and writes
// only into its ring, so nothing it does can be seen outside the process. Every write statement,
// every system call on the output image and every failure stays with the main thread, in the
// same order and with the same bytes as when the rows are rendered in their own statements.
#pragma once

#include <pthread.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace vantor {

// A count one thread raises and the other may sleep on until it reaches `wanted`.
struct RowProgress {
  std::atomic<int32_t> count{0};
  std::atomic<int32_t> wanted{INT32_MAX};
};

struct RowRendering {
  const float* rows = nullptr;  // rowCount rows of rowLength reals, one after the other
  int32_t rowLength = 0;
  int32_t rowCount = 0;
  size_t slotBytes = 0;
  unsigned char* ring =
      nullptr;                // kRingSlots slots of slotBytes; row k lies in slot k % kRingSlots
  size_t* lengths = nullptr;  // of the text in each slot, line feed included
  RowProgress rendered;       // rows whose text is ready
  RowProgress released;       // rows whose slot may be rendered into again
  std::atomic<bool> stopping{false};
  pthread_t thread{};
};

// True when the image has enough samples for a second thread to pay for its start.
bool rowsWorthRenderingAhead(int32_t rowLength, int32_t rowCount);
// Starts rendering `rowCount` rows of `rowLength` reals, each a mirrored row of nearest
// integers. False when the rows must be rendered in their own statements after all: records
// too long to render ahead, or no memory or thread to be had.
bool startRowRendering(RowRendering& rendering, const float* rows, int32_t rowLength,
                       int32_t rowCount);
// Row `row` (from 0, in order) as text, line feed included; waits for it when it is not ready.
const unsigned char* takeRenderedRow(RowRendering& rendering, int32_t row, size_t& length);
// The text of row `row` has been handed on; its slot may take a later row.
void releaseRenderedRow(RowRendering& rendering, int32_t row);
// Stops the thread, whether or not every row was taken, joins it and returns the ring.
void finishRowRendering(RowRendering& rendering);

}  // namespace vantor
