// The batch's side of the stream to a host: draws images from the common queue as the slot has
// room, sends them through its ssh command, and puts each result that arrives whole in place,
// recorded as a job run here records it. Nothing counts before its bytes are all here.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "batch/host_stream.h"
#include "batch/image_queue.h"
#include "batch/image_run.h"

namespace batch {

namespace {

// Images sent and not yet returned, at most: one the host mirrors, one on the way, one waiting,
// so the host never waits for the network. Each is at risk only of being sent again on resume.
constexpr size_t kInFlight = 3;
constexpr int kNotAllReturned = 3;
constexpr int kCannotStartStatus = 127;
// A stop that comes just before a wait is seen within this many milliseconds.
constexpr int kStopCheckMs = 200;

struct Slot {
  std::string outdir;
  std::string suffix;
  std::string part;  // where a result grows until it is whole
  bool tellFailures = false;
  ImageQueue queue;
};

// The image under way to the host: its header, then its bytes from its file.
struct Outgoing {
  std::string header;
  size_t headerSent = 0;
  int fd = -1;
  off_t offset = 0;
  off_t size = 0;
  bool busy() const { return headerSent < header.size() || fd >= 0; }
};

// Opens the image PATH and makes its header; an image that cannot be read goes as such, and
// the host reports it as the tool would.
void startImage(const std::string& path, Outgoing& out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    close(fd);
    fd = -1;
  }
  out.fd = fd;
  out.offset = 0;
  out.size = fd >= 0 ? info.st_size : 0;
  out.header = frameHeader(fd >= 0 ? kImageFrame : kUnreadableFrame, path.size(),
                           static_cast<unsigned long long>(out.size));
  out.header += path;
  out.headerSent = 0;
  if (out.fd >= 0 && out.size == 0) {
    close(out.fd);
    out.fd = -1;
  }
}

// Sends what the pipe to the host takes of the image under way; false when the image cannot
// go on: the pipe is gone, or the file ended short of the size its header gave.
bool sendSome(int toHost, Outgoing& out, std::vector<char>& buffer) {
  if (out.headerSent < out.header.size()) {
    ssize_t done =
        write(toHost, out.header.data() + out.headerSent, out.header.size() - out.headerSent);
    if (done < 0) return errno == EAGAIN || errno == EINTR;
    out.headerSent += static_cast<size_t>(done);
    return true;
  }
  size_t left = static_cast<size_t>(out.size - out.offset);
  ssize_t moved = moveBytes(out.fd, &out.offset, toHost, left < kChunk ? left : kChunk,
                            buffer.data(), buffer.size(), false);
  if (moved < 0) return errno == EAGAIN || errno == EINTR;
  if (moved == 0) return false;
  if (out.offset == out.size) {
    close(out.fd);
    out.fd = -1;
  }
  return true;
}

// The result under way from the host.
struct Incoming {
  char header[kResultHeader] = {};
  size_t headerHave = 0;
  int fd = -1;
  unsigned long long left = 0;
};

// Moves a whole result into OUTDIR and records it.
void placeResult(const Slot& slot, const std::string& path, char kind) {
  std::string output = baseName(path) + slot.suffix;
  if (kind == kMirrorResult) {
    if (placeMirror(slot.part, slot.outdir, output)) record('M', path);
    return;
  }
  std::string target = slot.outdir + "/" + output + ".log";
  if (rename(slot.part.c_str(), target.c_str()) != 0) {
    say("cannot move " + target + ": " + strerror(errno));
    return;
  }
  record('F', output);
  if (slot.tellFailures) say("failed: " + path);
}

enum class Take { kMore, kEnded, kBroken };

// Takes what the host has sent of the result under way; a result that is whole is put in
// place for the oldest image in flight.
Take takeSome(const Slot& slot, int fromHost, Incoming& in, std::deque<std::string>& inFlight,
              std::vector<char>& buffer) {
  if (in.fd < 0) {
    ssize_t got = read(fromHost, in.header + in.headerHave, kResultHeader - in.headerHave);
    if (got < 0) return errno == EAGAIN || errno == EINTR ? Take::kMore : Take::kEnded;
    if (got == 0) return Take::kEnded;
    in.headerHave += static_cast<size_t>(got);
    if (in.headerHave < kResultHeader) return Take::kMore;
    char kind = in.header[0];
    if ((kind != kMirrorResult && kind != kLogResult) || !frameNumber(in.header + 1, in.left) ||
        inFlight.empty()) {
      return Take::kBroken;
    }
    in.fd = open(slot.part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (in.fd < 0) {
      say("cannot write " + slot.part + ": " + strerror(errno));
      return Take::kBroken;
    }
  } else {
    size_t count = in.left < kChunk ? static_cast<size_t>(in.left) : kChunk;
    ssize_t moved = moveBytes(fromHost, nullptr, in.fd, count, buffer.data(), buffer.size(), false);
    if (moved < 0 && (errno == EAGAIN || errno == EINTR)) return Take::kMore;
    if (moved < 0) {
      say("cannot write " + slot.part + ": " + strerror(errno));
      return Take::kBroken;
    }
    if (moved == 0) return Take::kEnded;
    in.left -= static_cast<unsigned long long>(moved);
  }
  if (in.left > 0) return Take::kMore;
  bool whole = close(in.fd) == 0;
  in.fd = -1;
  in.headerHave = 0;
  if (whole) placeResult(slot, inFlight.front(), in.header[0]);
  removeQuietly(slot.part);
  inFlight.pop_front();
  return Take::kMore;
}

// Starts COMMAND with its standard input and output on pipes of ours, its standard error on
// ERRFILE; returns its process, or -1.
pid_t startCommand(char** command, const char* errFile, int& toCommand, int& fromCommand) {
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return -1;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return -1;
  }
  widenPipe(in[1]);
  widenPipe(out[0]);
  pid_t child = fork();
  if (child == 0) {
    int err = open(errFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &standard, nullptr);
    if (err < 0 || dup2(in[0], STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0 ||
        dup2(err, STDERR_FILENO) < 0) {
      _exit(kCannotStartStatus);
    }
    execvp(command[0], command);
    std::string text = std::string("cannot start ") + command[0] + ": " + strerror(errno) + "\n";
    writeAll(STDERR_FILENO, text.data(), text.size());
    _exit(kCannotStartStatus);
  }
  close(in[0]);
  close(out[1]);
  toCommand = in[1];
  fromCommand = out[0];
  if (child < 0) {
    close(toCommand);
    close(fromCommand);
    return -1;
  }
  fcntl(toCommand, F_SETFL, O_NONBLOCK);
  fcntl(fromCommand, F_SETFL, O_NONBLOCK);
  return child;
}

// Sends and receives until the host's stream ends: images while there is room and queue,
// results as they come. Leaves in INFLIGHT the images whose results did not come.
void exchange(Slot& slot, int toHost, int fromHost, std::deque<std::string>& inFlight) {
  std::vector<char> buffer(kChunk);
  Outgoing out;
  Incoming in;
  bool drawing = true;
  std::string path;
  while (stopSignal == 0) {
    if (!out.busy() && toHost >= 0 && drawing && inFlight.size() < kInFlight) {
      if (drawImage(slot.queue, path)) {
        startImage(path, out);
        inFlight.push_back(path);
      } else {
        drawing = false;
      }
    }
    // Everything drawn is sent: the host ends when its input does.
    if (!out.busy() && !drawing && toHost >= 0) {
      close(toHost);
      toHost = -1;
    }
    pollfd watch[2] = {{fromHost, POLLIN, 0}, {toHost, POLLOUT, 0}};
    nfds_t count = toHost >= 0 && out.busy() ? 2 : 1;
    if (poll(watch, count, kStopCheckMs) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (count == 2 && watch[1].revents != 0 && !sendSome(toHost, out, buffer)) {
      // The host's side is gone, or the image shrank under us: nothing more goes, and what
      // the host returns still counts.
      close(toHost);
      toHost = -1;
      drawing = false;
      if (out.fd >= 0) close(out.fd);
      out = Outgoing();
    }
    if (watch[0].revents != 0 && takeSome(slot, fromHost, in, inFlight, buffer) != Take::kMore) {
      break;
    }
  }
  if (toHost >= 0) close(toHost);
  if (out.fd >= 0) close(out.fd);
  if (in.fd >= 0) close(in.fd);
  removeQuietly(slot.part);
}

}  // namespace

int driveHost(int argc, char** argv) {
  // --drive SCRATCH NAME OUTDIR SUFFIX FLAGS LOSTMARK ERRFILE -- COMMAND...
  constexpr int kFixed = 9;
  if (argc <= kFixed + 1 || std::strcmp(argv[kFixed], "--") != 0) {
    say("usage: vantor16bit-batch-worker --drive SCRATCH NAME OUTDIR SUFFIX FLAGS LOSTMARK "
        "ERRFILE -- COMMAND...");
    return 64;
  }
  // A host that is gone shows as a failed write, not as the end of the batch's side.
  signal(SIGPIPE, SIG_IGN);
  Slot slot;
  std::string scratch = argv[2];
  std::string name = argv[3];
  slot.outdir = argv[4];
  slot.suffix = argv[5];
  slot.tellFailures = std::strchr(argv[6], 't') != nullptr;
  slot.part = scratch + "/transfer/" + name + ".part";
  if (!openQueue(slot.queue, scratch, name, argv[7])) {
    say("cannot draw from the queue in " + scratch + ": " + strerror(errno));
    return 1;
  }
  int toHost = -1;
  int fromHost = -1;
  pid_t ssh = startCommand(argv + kFixed + 1, argv[8], toHost, fromHost);
  if (ssh < 0) {
    say(std::string("cannot start ") + argv[kFixed + 1] + ": " + strerror(errno));
    return 1;
  }
  std::deque<std::string> inFlight;
  exchange(slot, toHost, fromHost, inFlight);
  close(fromHost);
  if (stopSignal != 0) kill(ssh, SIGTERM);
  int status = 0;
  while (waitpid(ssh, &status, 0) < 0) {
    if (errno != EINTR) break;
    if (stopSignal != 0) kill(ssh, SIGTERM);
  }
  closeQueue(slot.queue);
  if (stopSignal != 0) return 128 + stopSignal;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (code != 0) return code;
  return inFlight.empty() ? 0 : kNotAllReturned;
}

}  // namespace batch
