// The pixel grid block: obtained once, zero-filled, before the first statement.
#include <stdlib.h>

#include "textio/failure_report.h"
#include "tool/mirror_tool.h"

namespace vantor {

PixelGrid obtainPixelGrid() {
  // calloc leaves unset samples at 0 without touching the pages, and leaves ENOMEM for the
  // report when the block cannot be had.
  void* block = calloc(static_cast<size_t>(kGridSide) * kGridSide, sizeof(float));
  if (block == nullptr) textio::systemFailure(textio::kMemoryAllocationFailed);
  return PixelGrid{static_cast<float*>(block)};
}

}  // namespace vantor
