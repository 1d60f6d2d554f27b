// Runs the built tool as its own process in a directory, with its standard streams captured,
// after a preparation step in the child (limits, descriptors), and measures its peak memory.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/temp_dir.h"

#ifndef VANTOR_BINARY
#error "VANTOR_BINARY must name the built tool"
#endif

struct BinaryRun {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
  long peakKilobytes = 0;  // the child's peak resident set
  // The test's own resident set when it forked: the child's peak is at least this much,
  // whatever the tool used.
  long forkedKilobytes = 0;
};

inline long residentKilobytes() {
  long pages = 0;
  long resident = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  fclose(statm);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// `prepare` runs in the child after its streams are set (standard input /dev/null, output and
// error captured) and before the tool starts.
template <typename Prepare>
BinaryRun runBinary(const std::string& directory, Prepare prepare) {
  TempDir captures;
  std::string outPath = captures.file("out");
  std::string errPath = captures.file("err");
  int inFd = open("/dev/null", O_RDONLY);
  int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  long forkedKilobytes = residentKilobytes();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    close(inFd);
    close(outFd);
    close(errFd);
    if (chdir(directory.c_str()) != 0) _exit(126);
    prepare();
    execl(VANTOR_BINARY, VANTOR_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(inFd);
  close(outFd);
  close(errFd);
  int raw = 0;
  struct rusage usage = {};
  wait4(pid, &raw, 0, &usage);
  BinaryRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  run.peakKilobytes = usage.ru_maxrss;
  run.forkedKilobytes = forkedKilobytes;
  return run;
}

inline BinaryRun runBinary(const std::string& directory) {
  return runBinary(directory, [] {});
}

// True in a build with the address sanitizer, whose shadow memory makes virtual-memory limits
// and resident-set figures meaningless.
inline constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif
