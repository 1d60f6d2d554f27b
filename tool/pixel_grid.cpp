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

// A 2200 x 2200 image fills 4,727 small pages, each faulted in and zeroed by the system on its
// first touch; on large pages that is ten faults. The advice covers the large pages that lie wholly
// inside the block; it is a hint, and where it is refused the grid works all the same.
void adviseLargePages(void* block) {
#if defined(MADV_HUGEPAGE)
  uintptr_t begin = reinterpret_cast<uintptr_t>(block);
  uintptr_t first = (begin + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
  uintptr_t end = (begin + kGridBytes) & ~(kLargePageBytes - 1);
  if (first < end) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)block;
#endif
}

}  // namespace

PixelGrid obtainPixelGrid() {
  // calloc leaves unset samples at 0 without touching the pages, and leaves ENOMEM for the
  // report when the block cannot be had.
  void* block = calloc(kGridBytes, 1);
  if (block == nullptr) textio::systemFailure(textio::kMemoryAllocationFailed);
  adviseLargePages(block);
  return PixelGrid{static_cast<float*>(block)};
}

}  // namespace vantor
