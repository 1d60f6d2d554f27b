// Numbered connections to sequential text files and the standard streams: the connection table,
// records and their loading, held output and the moments it reaches the operating system,
// positioning (rewind, backspace) and the end states of a connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace textio {

inline constexpr int kEndOfRecordMark = 10;  // delivered by nextChar after a record's last byte
inline constexpr int kEndOfFileMark = -1;    // in place of the end-of-record mark at the end

inline constexpr int32_t kConsoleUnit = 6;   // standard output
inline constexpr int32_t kInputUnit = 5;     // standard input
inline constexpr int32_t kErrorUnit = 0;     // standard error
inline constexpr int32_t kDefaultUnit = -1;  // 6 for writes, 5 for reads

enum class Direction { Read, Write, ReadWrite };
enum class EndState { NotAtEnd, AtEnd, PastEnd };
enum class OpenStatus { Old, Unknown };

// One connection. The current record is `recordBytes[0, recordLength)` when reading and
// `record[0, recordLength)` when writing; `position` is the index of the next character. While the
// end state is not NotAtEnd, `position >= recordLength` holds, so the inline fast path of nextChar
// never delivers a byte then.
struct TextUnit {
  int32_t number = 0;
  std::string fileName;  // the file text exactly as given at open, padding included
  int fd = -1;
  Direction direction = Direction::ReadWrite;
  EndState endState = EndState::NotAtEnd;
  bool fileEnded = false;
  bool cutPending = false;
  bool unbuffered = false;
  bool preconnected = false;

  // The record buffer: the record being written, and a record read that does not lie wholly in
  // the read-ahead; grows from 2,000 characters by doubling.
  unsigned char* record = nullptr;
  size_t recordCapacity = 0;
  // The bytes of the record being read: in the read-ahead where the whole record stands there,
  // else in the record buffer. Valid until the next record is loaded.
  const unsigned char* recordBytes = nullptr;
  size_t recordLength = 0;  // read: bytes of the record; write: furthest position written
  size_t position = 0;      // next character (read) or next column (write)

  // The connection's 16,384-byte block: backspace searches the file backwards through it.
  unsigned char* block = nullptr;
  bool holdsOutput = false;  // the connection holds output, not read-ahead

  // Held output: bytes [heldStart, heldEnd) of the output area, never more than a block's worth
  // (kHeldOutputBlockBytes). The area is larger than a block so that a record can be rendered in
  // place right after the held bytes and pass on without being copied (unit_buffers.h).
  unsigned char* outputArea = nullptr;
  size_t heldStart = 0;
  size_t heldEnd = 0;

  // Bytes read from the file ahead of the records taken from them.
  unsigned char* readAhead = nullptr;
  size_t readAheadStart = 0;   // first byte not yet taken into a record
  size_t readAheadLength = 0;  // bytes held

  int64_t filePosition = 0;  // of the next byte to read or write, as the program sees it
};

// Opens connection `number` on the file named by `fileName` (trailing blanks dropped from the
// path). Raises "File already opened in another unit" or the operating-system condition; a
// path that holds a NUL byte names no file (ENOENT).
void openConnection(int32_t number, const char* fileName, size_t fileNameLength, OpenStatus status);
// Held output that cannot be written out, or a failing close, raises the operating-system
// condition in the close statement.
void closeConnection(int32_t number);
// Closes every connection, the standard streams' included (their descriptors stay open); the
// table is then as before the first statement. errno is kept unless a close fails.
void closeAllConnections();
void rewindConnection(int32_t number);
void backspaceConnection(int32_t number);

// Finds the connection (-1 means 5), records it in the locus, checks its direction and, unless
// it is at or past its end, loads its next record. Returns the connection; the statement may
// have an outcome afterwards. Returns nullptr only when the number is not connected and the
// condition came back to the statement.
TextUnit* startRead(int32_t number);
// Moves a connection that reads, holds no output and is not at its end forward to the record
// that starts at `offset` of its file, and loads that record as reading on would have. False
// when a condition came back to the statement.
bool loadRecordAt(TextUnit& unit, int64_t offset);
// The end-of-file check of a statement whose item list is empty. Accepts nullptr.
void finishRead(TextUnit* unit, bool itemListEmpty);

// The end-state check before each item a read statement transfers: at end becomes past end
// with the end-of-file condition; past end raises "Read past ENDFILE record". True when the
// item may be transferred.
bool beginItemTransfer(TextUnit& unit);
// The reader met the end-of-file mark where it needed a character: past end, end of file.
void meetEndOfFile(TextUnit& unit);

// Out-of-line part of nextChar: the end-of-record or end-of-file mark, or the next record.
int nextCharAtRecordEnd(TextUnit& unit);

// The next character code 0..255, kEndOfRecordMark after the record's last byte, or
// kEndOfFileMark.
inline int nextChar(TextUnit& unit) {
  if (unit.position < unit.recordLength) return unit.recordBytes[unit.position++];
  return nextCharAtRecordEnd(unit);
}

// Finds the connection (-1 means 6), records it in the locus, checks its direction and starts
// an empty record. Returns nullptr when a condition came back to the statement.
TextUnit* startWrite(int32_t number);
// Out-of-line part of reserveInRecord: grows the record or raises the record-length condition.
// Returns nullptr when a condition came back to the statement.
char* reserveInRecordSlow(TextUnit& unit, size_t count);
// Room for `count` characters at the position; the position moves past them and the furthest
// position written follows it. Skipped columns (after an X) hold blanks.
inline char* reserveInRecord(TextUnit& unit, size_t count) {
  size_t end = unit.position + count;
  if (end <= unit.recordCapacity && unit.position <= unit.recordLength) {
    char* room = reinterpret_cast<char*>(unit.record) + unit.position;
    unit.position = end;
    if (end > unit.recordLength) unit.recordLength = end;
    return room;
  }
  return reserveInRecordSlow(unit, count);
}
// Passes the record and one line feed on; applies the cut and the end state.
void finishWrite(TextUnit& unit);
// Room for a record rendered in place in the output area, beside the held output: the end of
// `room` free bytes, or nullptr when the area cannot give that much. The room stays valid until
// the next output operation on the connection.
unsigned char* roomInPlace(TextUnit& unit, size_t room);
// finishWrite for a statement whose record was rendered in place rather than in the record
// buffer: its `length` bytes, line feed included, end at `end` in the room roomInPlace gave.
void finishWriteInPlace(TextUnit& unit, unsigned char* end, size_t length);

// The connection of that number, or nullptr.
TextUnit* findConnection(int32_t number);
// The connection a read, write or backspace statement works on, recorded in the locus; raises
// "Unattached unit" and returns nullptr when the number is not connected.
TextUnit* findStatementConnection(int32_t number);

}  // namespace textio
