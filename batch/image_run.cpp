// One image through the tool: a child process of the worker runs the tool's own code, linked
// in, in the job's scratch directory, and the result is put in place whole: the mirror by a
// rename when the tool exited 0, otherwise a log with the image's path and the tool's failure
// report.
//
// A child is the run a fresh vantor16bit process makes, to the mirror's and the report's byte
// and to the exit status or signal, because of what the worker itself never does:
//  - It never calls into the tool or the text record layer, and starts no thread: the layer's
//    connection table, statement frame and report-under-way flag, the reader's and writer's
//    statement state, the raster read's kept buffers and sizes and the processor checks asked
//    once all stand in every child as the program's start left them. The layer sets up its
//    process (a broken pipe and the file-size limit as failed writes) and connects the standard
//    streams in the child, on its first statement, as in a fresh process.
//  - It ends no child's run for it: the tool leaves only through its own ends, which exit at
//    once, so nothing of the worker's (exit handlers, buffers) runs in the child.
//  - Its stop handlers are reset in the child before any signal reaches it, as a new program
//    gets them; a signal the worker inherited as ignored stays ignored, as it would there too.
//  - The child's standard input and output are /dev/null and its standard error the report, as
//    a spawned tool had them, and the worker's own descriptors are closed before the run.
// What does differ cannot reach the tool's results: the process's name and arguments, and the
// worker's few pages sharing its address space (a limit on that space is met a little sooner).
#include "batch/image_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tool/mirror_tool.h"

namespace batch {

volatile sig_atomic_t stopSignal = 0;

namespace {

constexpr char kTool[] = "vantor16bit";
constexpr char kProgram[] = "vantor16bit-batch";
// Short relative names in the scratch directory keep the tool's 60-character file names safe
// whatever the image's own path is.
constexpr char kParameters[] = "in\nout\n";
// The signals that stop the worker; the worker catches them, the tool never does.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
void noteStop(int signal) { stopSignal = signal; }

std::string joinPath(const std::string& dir, const char* name) { return dir + "/" + name; }

}  // namespace

// The base name of an image: its file name without a final ".pgm".
std::string baseName(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  constexpr char kExtension[] = ".pgm";
  constexpr size_t kExtensionLength = sizeof kExtension - 1;
  if (name.size() >= kExtensionLength &&
      name.compare(name.size() - kExtensionLength, kExtensionLength, kExtension) == 0) {
    name.resize(name.size() - kExtensionLength);
  }
  return name;
}

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char* cwd = getcwd(nullptr, 0);
  std::string result = cwd != nullptr ? std::string(cwd) + "/" + path : path;
  free(cwd);
  return result;
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t done = write(fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

void say(const std::string& line) {
  std::string text = std::string(kProgram) + ": " + line + "\n";
  writeAll(STDERR_FILENO, text.data(), text.size());
}

void removeQuietly(const std::string& path) { unlink(path.c_str()); }

bool writeFile(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = writeAll(fd, text.data(), text.size());
  return close(fd) == 0 && ok;
}

std::string readFile(const std::string& path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  close(fd);
  return text;
}

long long monotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

namespace {

std::string readReport(int fd) {
  std::string text;
  char buffer[4096];
  off_t offset = 0;
  ssize_t got;
  while ((got = pread(fd, buffer, sizeof buffer, offset)) > 0) {
    text.append(buffer, static_cast<size_t>(got));
    offset += got;
  }
  return text;
}

// Exit status of a child that could not become the tool (the reason is then in the report): the
// status a shell gives a command it could not run.
constexpr int kCannotStartStatus = 127;

void writeCannotStart(int fd, int error) {
  std::string text = std::string("cannot start ") + kTool + ": " + strerror(error) + "\n";
  writeAll(fd, text.data(), text.size());
}

// The child's side of runTool: turns the copy of the worker into the run a fresh vantor16bit
// process makes, and never returns. The worker's stop handlers go back to the default (as an
// exec would reset them; ignored signals stay ignored, as they would too) before the signals
// held by the worker are let through, so a stop meant for the image ends it. The worker's own
// descriptors are closed, so the tool's files get the numbers they get in a fresh process.
[[noreturn]] void becomeTool(const Share& share, const sigset_t& workerMask) {
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int signal : kStopSignals) sigaction(signal, &standard, nullptr);
  sigprocmask(SIG_SETMASK, &workerMask, nullptr);
  if (chdir(share.scratch.c_str()) != 0 || dup2(share.nullFd, STDIN_FILENO) < 0 ||
      dup2(share.nullFd, STDOUT_FILENO) < 0 || dup2(share.reportFd, STDERR_FILENO) < 0) {
    writeCannotStart(share.reportFd, errno);
    _exit(kCannotStartStatus);
  }
  for (int fd : {share.nullFd, share.reportFd}) {
    if (fd > STDERR_FILENO) close(fd);
  }
  vantor::runMirrorTool(vantor::obtainPixelGrid());
}

// Waits for the tool's run CHILD, beating while it runs if the share asks for it. A kernel
// without process descriptors waits without beats.
int waitForTool(const Share& share, pid_t child) {
  int watched = share.beatFd >= 0 ? static_cast<int>(syscall(SYS_pidfd_open, child, 0)) : -1;
  int status = -1;
  for (;;) {
    if (watched >= 0) {
      pollfd watch = {watched, POLLIN, 0};
      if (poll(&watch, 1, share.beatMs) == 0) {
        writeAll(share.beatFd, share.beat.data(), share.beat.size());
        continue;
      }
    }
    pid_t done = waitpid(child, &status, watched >= 0 ? WNOHANG : 0);
    if (done == child) break;
    if (done < 0 && errno != EINTR) {
      status = -1;
      break;
    }
    if (stopSignal != 0) kill(child, SIGTERM);
  }
  if (watched >= 0) close(watched);
  return status;
}

// Runs the tool's own code for the image in a child process, in the scratch directory; returns
// its wait status, or -1 when no child could be made (the reason is then in the report). Every
// signal is held from just before the fork until the child has dropped the worker's handlers,
// so neither side can miss a stop: one that came before the fork makes no child, one that
// comes while the worker waits ends the child.
int runTool(Share& share) {
  ftruncate(share.reportFd, 0);
  lseek(share.reportFd, 0, SEEK_SET);
  sigset_t all;
  sigset_t workerMask;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &workerMask);
  pid_t child = stopSignal == 0 ? fork() : -1;
  if (child == 0) becomeTool(share, workerMask);
  int error = errno;
  sigprocmask(SIG_SETMASK, &workerMask, nullptr);
  if (child < 0) {
    if (stopSignal == 0) writeCannotStart(share.reportFd, error);
    return -1;
  }
  if (stopSignal != 0) kill(child, SIGTERM);
  return waitForTool(share, child);
}

std::string describeEnd(int status) {
  if (status == -1) return "did not run";
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("ended by signal ") + strsignal(WTERMSIG(status));
  return "ended";
}

}  // namespace

// Puts a finished mirror in place, then drops the log of an earlier failure: in that order an
// interruption in between leaves the log, and the image is run again on resume.
bool placeMirror(const std::string& from, const std::string& outdir, const std::string& output) {
  std::string target = outdir + "/" + output + ".pgm";
  if (rename(from.c_str(), target.c_str()) != 0) {
    say("cannot move the mirror into " + target + ": " + strerror(errno));
    return false;
  }
  removeQuietly(outdir + "/" + output + ".log");
  return true;
}

namespace {

void placeLog(const Share& share, const std::string& output, const std::string& text) {
  std::string temporary = joinPath(share.scratch, "log");
  std::string target = share.outdir + "/" + output + ".log";
  if (!writeFile(temporary, text) || rename(temporary.c_str(), target.c_str()) != 0) {
    say("cannot write " + target + ": " + strerror(errno));
    removeQuietly(temporary);
  }
}

}  // namespace

// One image: mirrored from INPUT, named PATH in its log; the caller records the outcome.
Outcome mirrorImage(Share& share, const std::string& path, const std::string& input) {
  std::string link = joinPath(share.scratch, "in.pgm");
  std::string mirror = joinPath(share.scratch, "out.pgm");
  std::string output = baseName(path) + share.suffix;
  removeQuietly(link);
  removeQuietly(mirror);
  int status = -1;
  if (symlink(absolutePath(input).c_str(), link.c_str()) != 0) {
    std::string text = std::string("cannot link the image: ") + strerror(errno) + "\n";
    ftruncate(share.reportFd, 0);
    pwrite(share.reportFd, text.data(), text.size(), 0);
  } else {
    status = runTool(share);
  }
  if (stopSignal != 0) return Outcome::kStopped;  // neither mirrored nor failed
  if (status == 0 && placeMirror(mirror, share.outdir, output)) {
    return Outcome::kMirrored;
  }
  // A partial mirror goes first, so that a full disk has room for the log.
  removeQuietly(mirror);
  placeLog(share, output,
           path + ": " + kTool + " " + describeEnd(status) + "\n" + readReport(share.reportFd));
  if (share.tellFailures) say("failed: " + path);
  return Outcome::kFailed;
}

void removeScratch(const Share& share) {
  for (const char* name : {"in.pgm", "out.pgm", "vantor.par", "log"}) {
    removeQuietly(joinPath(share.scratch, name));
  }
  rmdir(share.scratch.c_str());
}

void catchStops() {
  struct sigaction action = {};
  action.sa_handler = noteStop;  // no SA_RESTART: the wait for the tool must return
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

// NUL-ended paths from FILE, or from standard input for "-".
bool readList(const std::string& file, std::vector<std::string>& paths) {
  int fd = file == "-" ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  if (fd != STDIN_FILENO) close(fd);
  size_t from = 0;
  for (size_t end; (end = text.find('\0', from)) != std::string::npos; from = end + 1) {
    if (end > from) paths.emplace_back(text, from, end - from);
  }
  return got == 0;
}

off_t fileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : -1;
}

bool startShare(Share& share, const std::string& scratchRoot) {
  std::string pattern = scratchRoot + "/job.XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdir(share.outdir.c_str(), 0777) != 0 && errno != EEXIST) {
    say("cannot make " + share.outdir + ": " + strerror(errno));
    return false;
  }
  if (mkdtemp(buffer.data()) == nullptr) {
    say("cannot make a scratch directory in " + scratchRoot + ": " + strerror(errno));
    return false;
  }
  share.scratch = absolutePath(buffer.data());
  share.reportFd = memfd_create("report", MFD_CLOEXEC);
  share.nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (share.reportFd < 0 || share.nullFd < 0 ||
      !writeFile(joinPath(share.scratch, "vantor.par"), kParameters)) {
    say("cannot prepare " + share.scratch + ": " + strerror(errno));
    removeScratch(share);
    return false;
  }
  return true;
}

}  // namespace batch
