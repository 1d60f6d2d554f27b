// Record input: a read statement's start and end on its connection, loading one record at a
// time from the block, and the characters and marks that nextChar delivers at a record's end.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "textio/failure_report.h"
#include "textio/records/text_unit.h"
#include "textio/records/unit_buffers.h"

namespace textio {

namespace {

constexpr char kReadFromWriteOnly[] = "Cannot read from file opened for WRITE";

ssize_t fillBlock(TextUnit& unit) {
  ssize_t got;
  do {
    got = read(unit.fd, unit.block, kBlockBytes);
  } while (got < 0 && errno == EINTR);
  unit.blockStart = 0;
  unit.blockLength = got > 0 ? static_cast<size_t>(got) : 0;
  return got;
}

void appendToRecord(TextUnit& unit, const unsigned char* bytes, size_t count) {
  size_t length = unit.recordLength + count;
  if (length > unit.recordCapacity) ensureRecordCapacity(unit, length);
  memcpy(unit.record + unit.recordLength, bytes, count);
  unit.recordLength = length;
}

// Loads the next record into the record buffer: the bytes up to the next line feed, less a
// carriage return just before it, or up to the end of the file. False when a condition came
// back to the statement.
bool loadRecord(TextUnit& unit) {
  emptyRecord(unit);
  if (unit.fileEnded) {
    unit.endState = EndState::AtEnd;
    raiseCondition(ConditionKind::EndOfFile);
    return false;
  }
  // Output held on a read-write connection goes out before the file is read past it.
  if (unit.blockHoldsOutput && !settleBlock(unit)) {
    raiseCondition(ConditionKind::OperatingSystem);
    return false;
  }
  ensureBlock(unit);
  ensureRecordCapacity(unit, 0);
  for (;;) {
    if (unit.blockStart == unit.blockLength) {
      ssize_t got = fillBlock(unit);
      if (got < 0) {
        raiseCondition(ConditionKind::OperatingSystem);
        return false;
      }
      if (got == 0) {
        unit.fileEnded = true;
        return true;
      }
    }
    const unsigned char* start = unit.block + unit.blockStart;
    size_t available = unit.blockLength - unit.blockStart;
    const auto* lineFeed = static_cast<const unsigned char*>(memchr(start, '\n', available));
    size_t take = lineFeed != nullptr ? static_cast<size_t>(lineFeed - start) : available;
    if (unit.recordLength + take > kRecordLengthLimit) {
      raiseCondition(ConditionKind::RecordTooLongOnRead);
      return false;
    }
    appendToRecord(unit, start, take);
    size_t consumed = lineFeed != nullptr ? take + 1 : take;
    unit.blockStart += consumed;
    unit.filePosition += static_cast<int64_t>(consumed);
    if (lineFeed != nullptr) {
      if (unit.recordLength > 0 && unit.record[unit.recordLength - 1] == '\r') {
        --unit.recordLength;
      }
      return true;
    }
  }
}

// Moves a connection to a later end state; no byte of the record may be delivered after that.
void enterEndState(TextUnit& unit, EndState state) {
  unit.endState = state;
  if (unit.position < unit.recordLength) unit.position = unit.recordLength;
}

}  // namespace

TextUnit* startRead(int32_t number) {
  if (number == kDefaultUnit) number = kInputUnit;
  TextUnit* unit = findStatementConnection(number);
  if (unit == nullptr) return nullptr;
  if (unit->direction == Direction::Write) {
    raiseCondition(ConditionKind::WrongDirection, kReadFromWriteOnly);
    return unit;
  }
  if (unit->endState == EndState::NotAtEnd) loadRecord(*unit);
  return unit;
}

int nextCharAtRecordEnd(TextUnit& unit) {
  if (unit.endState != EndState::NotAtEnd) return kEndOfFileMark;
  if (unit.position > unit.recordLength) {
    if (!loadRecord(unit)) return kEndOfFileMark;
    if (unit.position < unit.recordLength) return unit.record[unit.position++];
  }
  ++unit.position;
  return unit.fileEnded ? kEndOfFileMark : kEndOfRecordMark;
}

bool beginItemTransfer(TextUnit& unit) {
  switch (unit.endState) {
    case EndState::NotAtEnd:
      return true;
    case EndState::AtEnd:
      enterEndState(unit, EndState::PastEnd);
      raiseCondition(ConditionKind::EndOfFile);
      return false;
    case EndState::PastEnd:
      raiseCondition(ConditionKind::ReadPastEnd);
      return false;
  }
  return false;
}

void meetEndOfFile(TextUnit& unit) {
  enterEndState(unit, EndState::PastEnd);
  raiseCondition(ConditionKind::EndOfFile);
}

void finishRead(TextUnit* unit, bool itemListEmpty) {
  if (unit == nullptr) return;
  if (unit->fileEnded && itemListEmpty && !statementHasOutcome()) meetEndOfFile(*unit);
}

}  // namespace textio
