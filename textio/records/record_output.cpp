// Record output: a write statement's record on its connection, room in the record for each
// rendered piece, and passing the finished record on through the held block, with the cut that
// the first record after an open or a repositioning makes.
#include <string.h>
#include <unistd.h>

#include "textio/failure_report.h"
#include "textio/records/text_unit.h"
#include "textio/records/unit_buffers.h"

namespace textio {

namespace {

constexpr char kWriteToReadOnly[] = "Cannot write to file opened for READ";

// Hands one piece of output to the connection: held in the block, or passed on at once when the
// connection is unbuffered or the piece is larger than the block. False when the operating
// system refused (errno tells why).
bool passPiece(TextUnit& unit, const unsigned char* piece, size_t length) {
  if (!unit.blockHoldsOutput) {
    if (!dropReadAhead(unit)) return false;
    unit.blockHoldsOutput = true;
  }
  if (unit.unbuffered || length > kBlockBytes) {
    if (!writeOutHeld(unit)) return false;
    size_t written = writeToDescriptor(unit.fd, piece, length);
    unit.filePosition += static_cast<int64_t>(written);
    return written == length;
  }
  if (unit.blockLength + length > kBlockBytes && !writeOutHeld(unit)) return false;
  ensureBlock(unit);
  memcpy(unit.block + unit.blockLength, piece, length);
  unit.blockLength += length;
  unit.filePosition += static_cast<int64_t>(length);
  return true;
}

// The file ends just after what has been written; a pipe or a device cannot be cut and is left
// as it is.
bool cutFile(TextUnit& unit) {
  if (!writeOutHeld(unit)) return false;
  (void)ftruncate(unit.fd, static_cast<off_t>(unit.filePosition));
  return true;
}

}  // namespace

TextUnit* startWrite(int32_t number) {
  if (number == kDefaultUnit) number = kConsoleUnit;
  TextUnit* unit = findStatementConnection(number);
  if (unit == nullptr) return nullptr;
  if (unit->direction == Direction::Read) {
    raiseCondition(ConditionKind::WrongDirection, kWriteToReadOnly);
    return nullptr;
  }
  ensureRecordCapacity(*unit, 0);
  emptyRecord(*unit);
  return unit;
}

char* reserveInRecordSlow(TextUnit& unit, size_t count) {
  size_t end = unit.position + count;
  if (end > kRecordLengthLimit) {
    raiseCondition(ConditionKind::RecordTooLongOnWrite);
    return nullptr;
  }
  ensureRecordCapacity(unit, end);
  // Columns skipped over by the writer hold blanks.
  if (unit.position > unit.recordLength) {
    memset(unit.record + unit.recordLength, ' ', unit.position - unit.recordLength);
  }
  char* room = reinterpret_cast<char*>(unit.record) + unit.position;
  unit.position = end;
  if (end > unit.recordLength) unit.recordLength = end;
  return room;
}

void finishWrite(TextUnit& unit) {
  // The record buffer always keeps one byte beyond its capacity for this line feed, so the
  // record and its end go out as one piece.
  unit.record[unit.recordLength] = '\n';
  bool passed = passPiece(unit, unit.record, unit.recordLength + 1);
  emptyRecord(unit);
  if (!passed) {
    raiseCondition(ConditionKind::OperatingSystem);
    return;
  }
  if (unit.cutPending || unit.endState == EndState::NotAtEnd) {
    if (!cutFile(unit)) {
      raiseCondition(ConditionKind::OperatingSystem);
      return;
    }
    unit.cutPending = false;
  }
  unit.endState = EndState::AtEnd;
}

}  // namespace textio
