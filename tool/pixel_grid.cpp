// The pixel grid block: obtained once, zero-filled, before the first statement, and laid on
// large pages where the system offers them.
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>

#include "textio/failure_report.h"
#include "tool/mirror_tool.h"

namespace vantor {

namespace {

constexpr size_t kGridBytes = static_cast<size_t>(kGridSide) * kGridSide * sizeof(float);
// The large page size of x86-64 and arm64 Linux; elsewhere the advice is simply not taken.
constexpr size_t kLargePageBytes = size_t{2} << 20;

constexpr uintptr_t roundUpToLargePage(uintptr_t bytes) {
  return (bytes + kLargePageBytes - 1) & ~uintptr_t{kLargePageBytes - 1};
}

// The grid in whole large pages.
constexpr size_t kGridRoom = roundUpToLargePage(kGridBytes);

// The samples start on a large-page boundary inside a block one large page longer than their
// room. A block as it comes from the system starts anywhere, and the part of it before the first
// boundary and after the last would be small pages: up to a thousand faults, each costing more
// than filling its page, where a 2200 x 2200 image on large pages takes ten.
float* firstLargePageIn(void* block) {
  return reinterpret_cast<float*>(roundUpToLargePage(reinterpret_cast<uintptr_t>(block)));
}

// A 2200 x 2200 image fills 4,727 small pages, each faulted in and zeroed by the system on its
// first touch. The advice is a hint; where it is refused the grid works all the same.
void adviseLargePages(float* samples) {
#if defined(MADV_HUGEPAGE)
  (void)madvise(samples, kGridRoom, MADV_HUGEPAGE);
#else
  (void)samples;
#endif
}

}  // namespace

PixelGrid obtainPixelGrid() {
  // calloc leaves unset samples at 0 without touching the pages, and leaves ENOMEM for the
  // report when the block cannot be had. Only the pages the image reaches are ever touched, so
  // the extra large page costs address space, not memory.
  void* block = calloc(kGridRoom + kLargePageBytes, 1);
  if (block == nullptr) textio::systemFailure(textio::kMemoryAllocationFailed);
  float* samples = firstLargePageIn(block);
  adviseLargePages(samples);
  return PixelGrid{samples, block};
}

}  // namespace vantor
