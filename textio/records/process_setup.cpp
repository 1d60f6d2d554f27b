// What the layer settles about its process before it connects the standard streams: faults of
// the operating system on a write come back as failed calls, not as signals.
#include "textio/records/process_setup.h"

#include <signal.h>

namespace textio {

namespace {

// Leaves a disposition that the program chose itself as it is.
void ignoreIfDefault(int signalNumber) {
  struct sigaction current;
  if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    signal(signalNumber, SIG_IGN);
  }
}

}  // namespace

void prepareProcess() {
  // A console that is a pipe whose reader has gone (EPIPE), and a file that reaches the
  // process's size limit (EFBIG): the write fails and is handled like any other failed write,
  // so the run still ends normally or through its report instead of being killed.
  ignoreIfDefault(SIGPIPE);
  ignoreIfDefault(SIGXFSZ);
}

}  // namespace textio
