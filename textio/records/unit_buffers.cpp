// The record buffer, the block and the read-ahead of a connection: growing the first, and
// emptying the others towards the operating system or back to the program's position.
#include "textio/records/unit_buffers.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "textio/failure_report.h"

namespace textio {

namespace {

constexpr size_t kInitialRecordCapacity = 2000;

}  // namespace

void ensureRecordCapacity(TextUnit& unit, size_t length) {
  if (length <= unit.recordCapacity && unit.record != nullptr) return;
  size_t capacity =
      unit.recordCapacity < kInitialRecordCapacity ? kInitialRecordCapacity : unit.recordCapacity;
  while (capacity < length) capacity *= 2;
  if (capacity > kRecordLengthLimit && length <= kRecordLengthLimit) {
    capacity = kRecordLengthLimit;
  }
  // One byte beyond the capacity stays free for the line feed of a record being written.
  void* grown = realloc(unit.record, capacity + 1);
  if (grown == nullptr) systemFailure(kMemoryAllocationFailed);
  unit.record = static_cast<unsigned char*>(grown);
  unit.recordCapacity = capacity;
}

void ensureBlock(TextUnit& unit) {
  if (unit.block != nullptr) return;
  unit.block = static_cast<unsigned char*>(malloc(kHeldOutputBlockBytes));
  if (unit.block == nullptr) systemFailure(kMemoryAllocationFailed);
}

void ensureOutputArea(TextUnit& unit) {
  if (unit.outputArea != nullptr) return;
  // One byte more, so that a record rendered at the very end still has room for its line feed.
  unit.outputArea = static_cast<unsigned char*>(malloc(kOutputAreaBytes + 1));
  if (unit.outputArea == nullptr) systemFailure(kMemoryAllocationFailed);
}

void compactHeld(TextUnit& unit) {
  size_t held = heldBytes(unit);
  if (held != 0) memmove(unit.outputArea, unit.outputArea + unit.heldStart, held);
  unit.heldStart = 0;
  unit.heldEnd = held;
}

void ensureReadAhead(TextUnit& unit) {
  if (unit.readAhead != nullptr) return;
  unit.readAhead = static_cast<unsigned char*>(malloc(kReadAheadBytes));
  if (unit.readAhead == nullptr) systemFailure(kMemoryAllocationFailed);
}

size_t writeToDescriptor(int fd, const unsigned char* data, size_t length) {
  size_t done = 0;
  while (done < length) {
    ssize_t written = write(fd, data + done, length - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<size_t>(written);
  }
  return done;
}

bool writeOutHeld(TextUnit& unit) {
  if (!unit.holdsOutput) return true;
  size_t held = heldBytes(unit);
  size_t done = writeToDescriptor(unit.fd, unit.outputArea + unit.heldStart, held);
  // What the operating system refused stays held: a later attempt (at close) may succeed.
  if (done != held) {
    unit.heldStart += done;
    return false;
  }
  unit.heldStart = 0;
  unit.heldEnd = 0;
  return true;
}

bool dropReadAhead(TextUnit& unit) {
  bool unread = unit.readAheadStart < unit.readAheadLength;
  unit.readAheadStart = 0;
  unit.readAheadLength = 0;
  if (!unread) return true;
  return lseek(unit.fd, static_cast<off_t>(unit.filePosition), SEEK_SET) >= 0;
}

bool settleBlock(TextUnit& unit) {
  if (unit.holdsOutput) {
    if (!writeOutHeld(unit)) return false;
    unit.holdsOutput = false;
    return true;
  }
  return dropReadAhead(unit);
}

}  // namespace textio
