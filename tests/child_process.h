// Runs part of a test in a forked child with its standard output and error captured: for the
// ways a run ends and for behaviour that depends on what the standard streams are.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/temp_dir.h"
#include "textio/records/text_unit.h"

struct ChildRun {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

enum class Streams { Separate, Shared };

// Status of a child whose body returned instead of ending the process.
inline constexpr int kBodyReturned = 99;

// The child starts with a fresh connection table, so the standard streams are looked at anew
// (a terminal or not) as the child has them.
template <typename Body>
ChildRun runInChild(Body body, Streams streams = Streams::Separate) {
  TempDir captures;
  std::string outPath = captures.file("out");
  std::string errPath = captures.file("err");
  int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(outFd, 1);
    dup2(streams == Streams::Shared ? outFd : errFd, 2);
    close(outFd);
    close(errFd);
    textio::closeAllConnections();
    body();
    _exit(kBodyReturned);
  }
  close(outFd);
  close(errFd);
  int raw = 0;
  waitpid(pid, &raw, 0);
  ChildRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  return run;
}

// In a child: gives up root for the unprivileged user, so that access rights are checked as
// they are for an ordinary user. False when that is not possible.
inline bool dropToUnprivilegedUser() {
  if (getuid() != 0) return true;
  constexpr uid_t kNobody = 65534;
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}
