// Record input: a read statement's start and end on its connection, loading one record at a
// time from the read-ahead, and the characters and marks that nextChar delivers at a record's
// end. A record that lies wholly in the read-ahead is read where it stands, not copied.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "textio/failure_report.h"
#include "textio/records/text_unit.h"
#include "textio/records/unit_buffers.h"

namespace textio {

namespace {

constexpr char kReadFromWriteOnly[] = "Cannot read from file opened for WRITE";

// Reads more of the file into the read-ahead, after the bytes it holds.
ssize_t fillReadAhead(TextUnit& unit) {
  ssize_t got;
  do {
    got = read(unit.fd, unit.readAhead + unit.readAheadLength,
               kReadAheadBytes - unit.readAheadLength);
  } while (got < 0 && errno == EINTR);
  if (got > 0) unit.readAheadLength += static_cast<size_t>(got);
  return got;
}

// Takes `count` held bytes, and `count + skipped` from the file, into the record: where nothing
// of the record was taken before, the record is read where it stands in the read-ahead.
bool takeIntoRecord(TextUnit& unit, size_t count, size_t skipped) {
  if (unit.recordLength + count > kRecordLengthLimit) {
    raiseCondition(ConditionKind::RecordTooLongOnRead);
    return false;
  }
  const unsigned char* start = unit.readAhead + unit.readAheadStart;
  if (unit.recordLength == 0) {
    unit.recordBytes = start;
  } else {
    size_t length = unit.recordLength + count;
    if (length > unit.recordCapacity) ensureRecordCapacity(unit, length);
    memcpy(unit.record + unit.recordLength, start, count);
    unit.recordBytes = unit.record;
  }
  unit.recordLength += count;
  unit.readAheadStart += count + skipped;
  unit.filePosition += static_cast<int64_t>(count + skipped);
  return true;
}

// Makes room to read after the held bytes, none of which is a line feed. While they are the
// whole record so far and leave room, they move to the front of the read-ahead; otherwise (a
// record longer than the read-ahead) they go on in the record buffer.
bool makeRoomToRead(TextUnit& unit) {
  size_t held = unit.readAheadLength - unit.readAheadStart;
  if (unit.recordLength == 0 && held < kReadAheadBytes) {
    if (unit.readAheadStart > 0) {
      memmove(unit.readAhead, unit.readAhead + unit.readAheadStart, held);
      unit.readAheadStart = 0;
      unit.readAheadLength = held;
    }
    return true;
  }
  if (unit.recordLength + held > kRecordLengthLimit) {
    raiseCondition(ConditionKind::RecordTooLongOnRead);
    return false;
  }
  ensureRecordCapacity(unit, unit.recordLength + held);
  memcpy(unit.record + unit.recordLength, unit.readAhead + unit.readAheadStart, held);
  unit.recordBytes = unit.record;
  unit.recordLength += held;
  unit.filePosition += static_cast<int64_t>(held);
  unit.readAheadStart = unit.readAheadLength = 0;
  return true;
}

// Loads the next record: the bytes up to the next line feed, less a carriage return just before
// it, or up to the end of the file. False when a condition came back to the statement.
bool loadRecord(TextUnit& unit) {
  emptyRecord(unit);
  if (unit.fileEnded) {
    unit.endState = EndState::AtEnd;
    raiseCondition(ConditionKind::EndOfFile);
    return false;
  }
  // Output held on a read-write connection goes out before the file is read past it.
  if (unit.holdsOutput && !settleBlock(unit)) {
    raiseCondition(ConditionKind::OperatingSystem);
    return false;
  }
  ensureReadAhead(unit);
  size_t searched = unit.readAheadStart;  // no line feed before this index
  for (;;) {
    const unsigned char* held = unit.readAhead + unit.readAheadStart;
    const auto* lineFeed = static_cast<const unsigned char*>(
        memchr(unit.readAhead + searched, '\n', unit.readAheadLength - searched));
    if (lineFeed != nullptr) {
      if (!takeIntoRecord(unit, static_cast<size_t>(lineFeed - held), 1)) return false;
      if (unit.recordLength > 0 && unit.recordBytes[unit.recordLength - 1] == '\r') {
        --unit.recordLength;
      }
      return true;
    }
    if (!makeRoomToRead(unit)) return false;
    searched = unit.readAheadLength;
    ssize_t got = fillReadAhead(unit);
    if (got <= 0) {
      // The file ended, or could not be read: what is held is the record, or as much of it as
      // was read.
      if (!takeIntoRecord(unit, unit.readAheadLength - unit.readAheadStart, 0)) return false;
      if (got < 0) {
        raiseCondition(ConditionKind::OperatingSystem);
        return false;
      }
      unit.fileEnded = true;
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
    if (unit.position < unit.recordLength) return unit.recordBytes[unit.position++];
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

bool loadRecordAt(TextUnit& unit, int64_t offset) {
  unit.readAheadStart = 0;
  unit.readAheadLength = 0;
  if (lseek(unit.fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    raiseCondition(ConditionKind::OperatingSystem);
    return false;
  }
  unit.filePosition = offset;
  return loadRecord(unit);
}

void finishRead(TextUnit* unit, bool itemListEmpty) {
  if (unit == nullptr) return;
  if (unit->fileEnded && itemListEmpty && !statementHasOutcome()) meetEndOfFile(*unit);
}

}  // namespace textio
