// The processors this process may use, against the system's count of threads running or ready
// to run (the fourth field of /proc/loadavg, "running/total", which counts this thread too).
#include "textio/free_processor.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace textio {

namespace {

constexpr char kLoadAverages[] = "/proc/loadavg";

int usableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

// The number before the slash in "0.52 0.58 0.59 1/114 8313", or -1.
long runnableThreads() {
  int fd = open(kLoadAverages, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[128];
  ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return -1;
  text[got] = 0;
  const char* slash = std::strchr(text, '/');
  if (slash == nullptr) return -1;
  const char* number = slash;
  while (number > text && number[-1] >= '0' && number[-1] <= '9') --number;
  return number == slash ? -1 : std::strtol(number, nullptr, 10);
}

}  // namespace

bool anotherProcessorFree() {
  int processors = usableProcessors();
  if (processors < 2) return false;
  long runnable = runnableThreads();
  return runnable < 0 || runnable < processors;
}

}  // namespace textio
