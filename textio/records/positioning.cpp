// Positioning a connection: rewind to the start of its file, and backspace to the start of the
// record before the file position, found by searching the file backwards block by block.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "textio/failure_report.h"
#include "textio/records/reads_at.h"
#include "textio/records/text_unit.h"
#include "textio/records/unit_buffers.h"

namespace textio {

namespace {

constexpr size_t kBackwardSearchBytes = 4096;
static_assert(kBackwardSearchBytes <= kHeldOutputBlockBytes, "the search reads into the block");

// The start of the record that ends just before `position`: just after the line feed found
// searching back from the byte before the last one, or 0. -1 (errno set) on a failed read.
int64_t previousRecordStart(TextUnit& unit, int64_t position) {
  int64_t end = position - 1;  // the line feed (or last byte) that ended the record
  while (end > 0) {
    size_t length = end < static_cast<int64_t>(kBackwardSearchBytes) ? static_cast<size_t>(end)
                                                                     : kBackwardSearchBytes;
    int64_t start = end - static_cast<int64_t>(length);
    if (!readBytesAt(unit.fd, unit.block, length, start)) return -1;
    if (const void* lineFeed = memrchr(unit.block, '\n', length)) {
      return start + (static_cast<const unsigned char*>(lineFeed) - unit.block) + 1;
    }
    end = start;
  }
  return 0;
}

// After a move the next record read is a fresh one, and the next record written cuts the file.
void restartAt(TextUnit& unit, int64_t position, EndState state) {
  unit.filePosition = position;
  unit.fileEnded = false;
  unit.cutPending = true;
  unit.endState = state;
  emptyRecord(unit);
}

}  // namespace

void rewindConnection(int32_t number) {
  TextUnit* unit = findConnection(number);
  if (unit == nullptr) return;
  if (!settleBlock(*unit) || lseek(unit->fd, 0, SEEK_SET) < 0) {
    raiseCondition(ConditionKind::OperatingSystem);
    return;
  }
  struct stat file;
  bool empty = fstat(unit->fd, &file) == 0 && file.st_size == 0;
  restartAt(*unit, 0, empty ? EndState::AtEnd : EndState::NotAtEnd);
}

void backspaceConnection(int32_t number) {
  TextUnit* unit = findStatementConnection(number);
  if (unit == nullptr) return;
  if (unit->endState == EndState::PastEnd) {
    unit->endState = EndState::AtEnd;
    return;
  }
  if (unit->filePosition == 0) return;
  if (!settleBlock(*unit)) {
    raiseCondition(ConditionKind::OperatingSystem);
    return;
  }
  ensureBlock(*unit);
  int64_t start = previousRecordStart(*unit, unit->filePosition);
  if (start < 0 || lseek(unit->fd, static_cast<off_t>(start), SEEK_SET) < 0) {
    raiseCondition(ConditionKind::OperatingSystem);
    return;
  }
  restartAt(*unit, start, EndState::NotAtEnd);
}

}  // namespace textio
