// The whole run on fuzzed files: each input runs the tool's sequence in a forked child, shut in
// a scratch directory, and the parent checks how it ended and what it left behind, aborting on
// any breach so that libFuzzer keeps the input.
//
// The tool ends its process with _exit, so the child's coverage would be lost with it: the
// targets link with --wrap=_exit, and the child copies its coverage counters into a shared
// block on the way out, which the parent takes over as its own. The counters are found by
// wrapping their registration (--wrap=__sanitizer_cov_8bit_counters_init).
#pragma once

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "fuzz/read_whole.h"
#include "tests/run_ending.h"
#include "textio/records/text_unit.h"
#include "tool/mirror_tool.h"

extern "C" {
[[noreturn]] void __real__exit(int status);
void __real___sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop);
}

namespace vantor::fuzz {

// A legitimate run of the largest grid under the sanitizers takes seconds; beyond this the
// child hangs and SIGALRM ends it, which the parent reports.
inline constexpr unsigned kChildSeconds = 60;
// A few bytes can ask for 2^31 empty rows (no columns, any number of rows), which the tool
// writes as asked. Beyond this size a write fails with EFBIG and the run ends through its
// report, which keeps each run short and the file-size path exercised.
inline constexpr rlim_t kChildFileBytes = 4 << 20;

struct Harness {
  std::string scratch;  // the child's root and working directory
  std::string outPath;  // the child's standard output and error, outside the scratch directory
  std::string errPath;
  uint8_t* counters = nullptr;  // the executable's one block of coverage counters
  uint8_t* sharedCounters = nullptr;
  size_t counterCount = 0;
  bool inChild = false;
};

inline Harness& harness() {
  static Harness state;
  return state;
}

inline void breach(const std::string& what, const std::string& out, const std::string& err) {
  fprintf(stderr, "whole run breach: %s\n--- stdout:\n%s--- stderr:\n%s", what.c_str(), out.c_str(),
          err.c_str());
  abort();
}

inline void writeWhole(const std::string& path, const uint8_t* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) {
    perror(path.c_str());
    abort();
  }
  close(fd);
}

inline void writeWhole(const std::string& path, const std::string& bytes) {
  writeWhole(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Names in the scratch directory.
inline std::set<std::string> listScratch() {
  std::set<std::string> names;
  DIR* dir = opendir(harness().scratch.c_str());
  while (dirent* entry = dir ? readdir(dir) : nullptr) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  if (dir) closedir(dir);
  return names;
}

inline void removeFromScratch(const std::string& name) {
  std::string path = harness().scratch + "/" + name;
  if (unlink(path.c_str()) != 0) rmdir(path.c_str());
}

inline void setUpHarness() {
  Harness& state = harness();
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/vantor_whole_run_XXXXXX";
  std::string captures = pattern;
  state.scratch = mkdtemp(pattern.data());
  captures = mkdtemp(captures.data());
  state.outPath = captures + "/out";
  state.errPath = captures + "/err";
  if (state.counters != nullptr) {
    void* block = mmap(nullptr, state.counterCount, PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) abort();
    state.sharedCounters = static_cast<uint8_t*>(block);
  }
}

// In the child: shut the run into the scratch directory, so that no name in a fuzzed parameter
// file reaches a file outside it. Needs root, or else a user namespace.
inline void enterScratch() {
  if (chdir(harness().scratch.c_str()) != 0) _exit(120);
  if (chroot(".") != 0) {
    if (unshare(CLONE_NEWUSER) != 0 || chroot(".") != 0) _exit(121);
  }
  if (chdir("/") != 0) _exit(122);
}

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

// Runs the tool's sequence in a child in the scratch directory, standard input /dev/null.
inline RunResult runTool() {
  Harness& state = harness();
  int nullFd = open("/dev/null", O_RDONLY);
  int outFd = open(state.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int errFd = open(state.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = fork();
  if (pid == 0) {
    state.inChild = true;
    // The child starts with the dispositions of a fresh process: libFuzzer's own handlers
    // would let the child's alarm pass and end a write beyond the size limit with its status.
    signal(SIGALRM, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    alarm(kChildSeconds);
    struct rlimit fileSize = {kChildFileBytes, kChildFileBytes};
    setrlimit(RLIMIT_FSIZE, &fileSize);
    dup2(nullFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    close(nullFd);
    close(outFd);
    close(errFd);
    enterScratch();
    textio::closeAllConnections();
    runMirrorTool(obtainPixelGrid());
  }
  close(nullFd);
  close(outFd);
  close(errFd);
  // libFuzzer's timeout timer interrupts the wait; a wait given up early would read the
  // child's files while it still runs.
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) {
      perror("waitpid");
      abort();
    }
  }
  RunResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  if (WIFEXITED(raw) && state.sharedCounters != nullptr) {
    memcpy(state.counters, state.sharedCounters, state.counterCount);
  }
  result.out = readWhole(state.outPath);
  result.err = readWhole(state.errPath);
  return result;
}

// The checks every run must pass; aborts on a breach.
inline void checkEnding(const RunResult& run) {
  if (run.status > 128) {
    breach("ended by signal " + std::to_string(run.status - 128), run.out, run.err);
  }
  std::string problem = checkRunEnding(run.status, run.out, run.err);
  if (!problem.empty()) breach(problem, run.out, run.err);
}

}  // namespace vantor::fuzz

// The tool's every end passes here in the child: hand the coverage over, then end.
extern "C" [[noreturn]] void __wrap__exit(int status) {
  vantor::fuzz::Harness& state = vantor::fuzz::harness();
  if (state.inChild && state.sharedCounters != nullptr) {
    memcpy(state.sharedCounters, state.counters, state.counterCount);
  }
  __real__exit(status);
}

extern "C" void __wrap___sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop) {
  vantor::fuzz::Harness& state = vantor::fuzz::harness();
  if (state.counters == nullptr) {
    state.counters = start;
    state.counterCount = static_cast<size_t>(stop - start);
  }
  __real___sanitizer_cov_8bit_counters_init(start, stop);
}
