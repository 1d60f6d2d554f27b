// The rendering thread, its ring and the two counts between the threads. The rendering thread
// runs up to kRingSlots rows ahead; when the ring is full it sleeps until half of it is free
// again, and the main thread sleeps only when the row it needs is not ready. A count's raiser
// makes a system call only when the other thread sleeps and has reached what it waits for, so
// in the usual case, rendering faster than the writes, there is one wake-up per half ring.
#include "tool/row_rendering.h"

#include <linux/futex.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "textio/writing/record_writer.h"

#ifndef VANTOR_ROW_RENDERING_MIN_SAMPLES
// Below this the second thread's start and join cost more than rendering alongside saves.
#define VANTOR_ROW_RENDERING_MIN_SAMPLES 65536
#endif

namespace vantor {

namespace {

constexpr int32_t kRingSlots = 32;
constexpr int64_t kMinSamples = VANTOR_ROW_RENDERING_MIN_SAMPLES;

int* futexWord(std::atomic<int32_t>& count) { return reinterpret_cast<int*>(&count); }

// Both counts' orders are sequentially consistent: a raiser that sees no one waiting is then
// seen by the waiter's next look at the count, so no wake-up is lost.
void raise(RowProgress& progress, int32_t count) {
  progress.count.store(count);
  if (count >= progress.wanted.load()) {
    syscall(SYS_futex, futexWord(progress.count), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
  }
}

// Returns once the count is at least `least`; when it has to sleep, it asks to be woken only at
// `wakeAt` (at least `least`).
void awaitCount(RowProgress& progress, int32_t least, int32_t wakeAt) {
  int32_t seen = progress.count.load();
  if (seen >= least) return;
  progress.wanted.store(wakeAt);
  while ((seen = progress.count.load()) < wakeAt) {
    syscall(SYS_futex, futexWord(progress.count), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
  }
  progress.wanted.store(INT32_MAX);
}

unsigned char* slotEnd(const RowRendering& rendering, int32_t row) {
  return rendering.ring + static_cast<size_t>(row % kRingSlots + 1) * rendering.slotBytes;
}

void* renderRows(void* argument) {
  RowRendering& rendering = *static_cast<RowRendering*>(argument);
  for (int32_t row = 0; row < rendering.rowCount; ++row) {
    // The slot's earlier row, row - kRingSlots, must have been released.
    int32_t least = row - kRingSlots + 1;
    awaitCount(rendering.released, least, least + kRingSlots / 2 - 1);
    if (rendering.stopping.load()) break;
    unsigned char* end = slotEnd(rendering, row);
    const float* reals = rendering.rows + static_cast<size_t>(row) * rendering.rowLength;
    unsigned char* first = textio::renderNearestIntegerRecord(end, reals, rendering.rowLength);
    rendering.lengths[row % kRingSlots] = static_cast<size_t>(end - first);
    raise(rendering.rendered, row + 1);
  }
  return nullptr;
}

}  // namespace

bool rowsWorthRenderingAhead(int32_t rowLength, int32_t rowCount) {
  if (rowCount < 2 || rowLength < 1) return false;
  return static_cast<int64_t>(rowLength) * rowCount >= kMinSamples;
}

bool startRowRendering(RowRendering& rendering, const float* rows, int32_t rowLength,
                       int32_t rowCount) {
  if (rowCount < 1 || rowLength < 1) return false;
  size_t slotBytes = textio::nearestIntegerRecordRoom(rowLength);
  if (slotBytes == 0) return false;
  auto* ring = static_cast<unsigned char*>(malloc(kRingSlots * slotBytes));
  auto* lengths = static_cast<size_t*>(malloc(kRingSlots * sizeof(size_t)));
  rendering.rows = rows;
  rendering.rowLength = rowLength;
  rendering.rowCount = rowCount;
  rendering.slotBytes = slotBytes;
  rendering.ring = ring;
  rendering.lengths = lengths;
  if (ring != nullptr && lengths != nullptr &&
      pthread_create(&rendering.thread, nullptr, renderRows, &rendering) == 0) {
    return true;
  }
  free(ring);
  free(lengths);
  rendering.ring = nullptr;
  rendering.lengths = nullptr;
  return false;
}

const unsigned char* takeRenderedRow(RowRendering& rendering, int32_t row, size_t& length) {
  awaitCount(rendering.rendered, row + 1, row + 1);
  length = rendering.lengths[row % kRingSlots];
  return slotEnd(rendering, row) - length;
}

void releaseRenderedRow(RowRendering& rendering, int32_t row) {
  raise(rendering.released, row + 1);
}

void finishRowRendering(RowRendering& rendering) {
  rendering.stopping.store(true);
  // Frees every slot, so a sleeping thread wakes, sees the stop and ends.
  raise(rendering.released, INT32_MAX);
  pthread_join(rendering.thread, nullptr);
  free(rendering.ring);
  free(rendering.lengths);
  rendering.ring = nullptr;
  rendering.lengths = nullptr;
}

}  // namespace vantor
