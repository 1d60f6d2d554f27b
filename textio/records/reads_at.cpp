// Reads at an offset that leave the descriptor's position alone (see reads_at.h).
#include "textio/records/reads_at.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

namespace textio {

bool readBytesAt(int fd, unsigned char* into, size_t length, int64_t offset) {
  while (length > 0) {
    ssize_t got = pread(fd, into, length, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;  // the file shrank under the connection
      return false;
    }
    into += got;
    length -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

int64_t regularFileSize(const TextUnit& unit) {
  struct stat status;
  if (unit.fd < 0 || fstat(unit.fd, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<int64_t>(status.st_size);
}

}  // namespace textio
