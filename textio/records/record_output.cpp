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

// Held output, if any, becomes the connection's: read-ahead is forgotten first.
bool holdOutput(TextUnit& unit) {
  if (unit.holdsOutput) return true;
  if (!dropReadAhead(unit)) return false;
  unit.holdsOutput = true;
  return true;
}

// Passes on a piece that does not join the held output: at once when the connection is
// unbuffered or the piece is larger than a block, after the held output.
bool passAtOnce(TextUnit& unit, const unsigned char* piece, size_t length) {
  if (!writeOutHeld(unit)) return false;
  size_t written = writeToDescriptor(unit.fd, piece, length);
  unit.filePosition += static_cast<int64_t>(written);
  return written == length;
}

bool passedAtOnce(const TextUnit& unit, size_t length) {
  return unit.unbuffered || length > kHeldOutputBlockBytes;
}

// Hands one piece of output to the connection: held, or passed on at once when the connection
// is unbuffered or the piece is larger than the block. False when the operating system refused
// (errno tells why).
bool passPiece(TextUnit& unit, const unsigned char* piece, size_t length) {
  if (!holdOutput(unit)) return false;
  if (passedAtOnce(unit, length)) return passAtOnce(unit, piece, length);
  if (heldBytes(unit) + length > kHeldOutputBlockBytes && !writeOutHeld(unit)) return false;
  ensureOutputArea(unit);
  if (unit.heldEnd + length > kOutputAreaBytes) compactHeld(unit);
  memcpy(unit.outputArea + unit.heldEnd, piece, length);
  unit.heldEnd += length;
  unit.filePosition += static_cast<int64_t>(length);
  return true;
}

// passPiece for a piece that already stands in the output area, in the room that roomInPlace
// gave: it becomes the held output where it stands once the held output has gone out, or joins
// it. Joining moves the piece down to the held output's end when it lies above, or the held
// output down to the piece's start when it lies below (the room's bounds leave space for that).
// The operating system sees the same writes as for passPiece.
bool passPieceInPlace(TextUnit& unit, unsigned char* piece, size_t length) {
  if (!holdOutput(unit)) return false;
  if (passedAtOnce(unit, length)) return passAtOnce(unit, piece, length);
  size_t held = heldBytes(unit);
  size_t pieceStart = static_cast<size_t>(piece - unit.outputArea);
  if (held + length <= kHeldOutputBlockBytes && pieceStart >= unit.heldEnd) {
    memmove(unit.outputArea + unit.heldEnd, piece, length);
    unit.heldEnd += length;
  } else if (held + length <= kHeldOutputBlockBytes) {
    size_t start = pieceStart - held;
    memmove(unit.outputArea + start, unit.outputArea + unit.heldStart, held);
    unit.heldStart = start;
    unit.heldEnd = pieceStart + length;
  } else {
    if (!writeOutHeld(unit)) return false;
    unit.heldStart = static_cast<size_t>(piece - unit.outputArea);
    unit.heldEnd = unit.heldStart + length;
  }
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

namespace {

// The end of a write statement once its record has been handed on (or refused): the record is
// emptied, and the first record after an open or a repositioning cuts the file.
void completeRecord(TextUnit& unit, bool passed) {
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

}  // namespace

void finishWrite(TextUnit& unit) {
  // The record buffer always keeps one byte beyond its capacity for this line feed, so the
  // record and its end go out as one piece.
  unit.record[unit.recordLength] = '\n';
  completeRecord(unit, passPiece(unit, unit.record, unit.recordLength + 1));
}

// The room lies at the top of the area when the held output leaves enough there, else just
// below the held output: that ends more than kOutputAreaBytes - room up, and holds at most a
// block, so it starts more than kMaxRoomInPlace up.
unsigned char* roomInPlace(TextUnit& unit, size_t room) {
  if (room > kMaxRoomInPlace) return nullptr;
  ensureOutputArea(unit);
  if (kOutputAreaBytes - unit.heldEnd >= room) return unit.outputArea + kOutputAreaBytes;
  return unit.outputArea + unit.heldStart;
}

void finishWriteInPlace(TextUnit& unit, unsigned char* end, size_t length) {
  completeRecord(unit, passPieceInPlace(unit, end - length, length));
}

}  // namespace textio
