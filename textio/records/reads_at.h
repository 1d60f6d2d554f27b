// Reads of a connection's file at a given offset, which leave the connection where it stands:
// backspace searches the file backwards with them, and the halved raster read takes the second
// half of the input with them while the connection reads the first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/records/text_unit.h"

namespace textio {

// Reads exactly `length` bytes at `offset` of the descriptor into `into`; false (errno set) when
// the file cannot give them. Safe to call from a second thread: the descriptor's own position
// does not move.
bool readBytesAt(int fd, unsigned char* into, size_t length, int64_t offset);

// The size of the connection's file when it is a regular file, else -1.
int64_t regularFileSize(const TextUnit& unit);

}  // namespace textio
