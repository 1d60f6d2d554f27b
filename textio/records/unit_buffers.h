// The buffers of a connection, shared by record input, record output and positioning: the
// record buffer that grows by doubling, the read-ahead, the output area that holds up to a
// 16,384-byte block of output not yet passed to the operating system, and the block through
// which backspace searches the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/records/text_unit.h"

namespace textio {

inline constexpr size_t kRecordLengthLimit = 1'000'000'000;
inline constexpr size_t kHeldOutputBlockBytes = 16384;
// The output area holds at most kHeldOutputBlockBytes of held output, anywhere in it; the rest is
// room for rendering the next record in place. Rows of the largest image need 26,409 bytes of room.
inline constexpr size_t kOutputAreaBytes = 8 * kHeldOutputBlockBytes;
// The most that roomInPlace gives: with the area at least twice this plus a block, there is
// always that much room above the held output or below it, so held output never has to move to
// make room.
inline constexpr size_t kMaxRoomInPlace = (kOutputAreaBytes - kHeldOutputBlockBytes) / 2;
// Large enough that the system read's own cost is spread over many records, small enough to
// stay in the processor's second-level cache while the reader takes the records out of it.
inline constexpr size_t kReadAheadBytes = 128 * 1024;

// Makes room for a record of `length` characters plus one spare byte (the line feed that
// finishWrite appends). Ends the run through systemFailure when memory cannot be obtained.
void ensureRecordCapacity(TextUnit& unit, size_t length);
// Obtains the connection's block on first use.
void ensureBlock(TextUnit& unit);
// Obtains the connection's output area on first use.
void ensureOutputArea(TextUnit& unit);

inline size_t heldBytes(const TextUnit& unit) { return unit.heldEnd - unit.heldStart; }
// Moves the held output to the start of the output area, so that all the room lies after it.
void compactHeld(TextUnit& unit);
// Obtains the connection's read-ahead of kReadAheadBytes on first use.
void ensureReadAhead(TextUnit& unit);

// Writes `data` to the descriptor, continuing partial writes; returns how many bytes went out,
// fewer than `length` only when the operating system refused (errno tells why).
size_t writeToDescriptor(int fd, const unsigned char* data, size_t length);
// Passes held output to the operating system. On failure the bytes not written stay held and
// errno tells why; on success the held output is empty and stands at the area's start.
bool writeOutHeld(TextUnit& unit);
// Forgets unconsumed read-ahead and moves the descriptor back to the position the program has
// reached, so that the next write or positioning starts from there.
bool dropReadAhead(TextUnit& unit);
// Either of the above, whichever the connection holds: afterwards the descriptor stands at
// `filePosition` and neither held output nor read-ahead remains.
bool settleBlock(TextUnit& unit);

// Empties the current record; the position and length both become 0.
inline void emptyRecord(TextUnit& unit) {
  unit.recordLength = 0;
  unit.position = 0;
}

}  // namespace textio
