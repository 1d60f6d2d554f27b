// The stream's frame headers and the moving of its bytes between files and pipes.
#include "batch/host_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace batch {

namespace {

void appendNumber(std::string& header, unsigned long long number) {
  char digits[kNumberDigits];
  for (size_t i = kNumberDigits; i-- > 0; number /= 10)
    digits[i] = static_cast<char>('0' + number % 10);
  header.append(digits, kNumberDigits);
}

}  // namespace

std::string fixedNumber(unsigned long long number) {
  std::string text;
  appendNumber(text, number);
  return text;
}

std::string frameHeader(char kind, unsigned long long first) {
  std::string header(1, kind);
  appendNumber(header, first);
  return header;
}

std::string frameHeader(char kind, unsigned long long first, unsigned long long second) {
  std::string header = frameHeader(kind, first);
  appendNumber(header, second);
  return header;
}

// Twenty digits hold any size up to 10^20 - 1, past what an unsigned 64-bit number holds:
// a number over 2^64 - 1 is refused rather than wrapped.
bool frameNumber(const char* text, unsigned long long& number) {
  number = 0;
  for (size_t i = 0; i < kNumberDigits; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    unsigned long long digit = static_cast<unsigned long long>(text[i] - '0');
    if (number > (~0ULL - digit) / 10) return false;
    number = number * 10 + digit;
  }
  return true;
}

void widenPipe(int fd) { fcntl(fd, F_SETPIPE_SZ, kPipeSize); }

ssize_t moveBytes(int from, off_t* offset, int to, size_t count, char* buffer, size_t size,
                  bool wait) {
  unsigned flags = SPLICE_F_MOVE | (wait ? 0U : static_cast<unsigned>(SPLICE_F_NONBLOCK));
  ssize_t moved = splice(from, offset, to, nullptr, count, flags);
  if (moved >= 0 || errno != EINVAL) return moved;
  // Neither end can be spliced here (a file system without it, or no pipe): a copy.
  size_t want = count < size ? count : size;
  ssize_t got = offset != nullptr ? pread(from, buffer, want, *offset) : read(from, buffer, want);
  if (got <= 0) return got;
  size_t done = 0;
  while (done < static_cast<size_t>(got)) {
    ssize_t wrote = write(to, buffer + done, static_cast<size_t>(got) - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno == EAGAIN && offset != nullptr) break;  // the rest goes next time
    if (wrote <= 0) return -1;
    done += static_cast<size_t>(wrote);
  }
  if (offset != nullptr) *offset += static_cast<off_t>(done);
  if (done == 0) {
    errno = EAGAIN;
    return -1;
  }
  return static_cast<ssize_t>(done);
}

}  // namespace batch
