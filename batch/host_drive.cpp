// The batch's side of the stream to a host: draws images from the common queue as the slot has
// room, sends them (or their paths) through its ssh command, and records each result once it is
// in OUTDIR as seen from here. Nothing counts before then; a host that fails while it holds
// images is given up and its images go back to the queue for the other slots.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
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
#include "batch/outcome_records.h"

namespace batch {

namespace {

// Images sent and not yet returned, at most: one the host mirrors, one on the way, one waiting,
// so the host never waits for the network. Each is at risk only of being mirrored again.
constexpr size_t kInFlight = 3;
constexpr int kLostStatus = 3;
constexpr int kFailedStatus = 2;
constexpr int kCannotStartStatus = 127;
constexpr int kSshLost = 255;
// A stop that comes just before a wait is seen within this many milliseconds.
constexpr int kStopCheckMs = 200;
constexpr int kWaitCheckMs = 10;
constexpr long long kLookEveryMs = 1'000;
// A command asked to end that has not ended after this long is killed.
constexpr int kEndGraceMs = 2'000;

struct Drive {
  SlotJob* job = nullptr;
  std::string part;  // where a result grows until it is whole
  ImageQueue queue;
  int records = -1;
  std::deque<size_t> inFlight;
  size_t settled = 0;   // images whose outcomes are recorded, not yet settled in the queue
  std::string trouble;  // why the stream was given up, when the host's side did not say
  bool failures = false;
};

// The images of the hand whose outcomes are recorded are settled in the queue: with the next
// draw, or alone before the slot waits.
void settleRecorded(Drive& drive) {
  settleImages(drive.queue, drive.settled);
  drive.settled = 0;
}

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
// the host reports it as the tool would. To a host that sees the files only the path goes.
void startImage(const std::string& path, SlotMode mode, Outgoing& out) {
  out.offset = 0;
  out.headerSent = 0;
  out.fd = -1;
  out.size = 0;
  if (mode == SlotMode::kPaths) {
    out.header = frameHeader(kPathFrame, path.size(), 0) + path;
    return;
  }
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    close(fd);
    fd = -1;
  }
  out.size = fd >= 0 ? info.st_size : 0;
  out.header = frameHeader(fd >= 0 ? kImageFrame : kUnreadableFrame, path.size(),
                           static_cast<unsigned long long>(out.size));
  out.header += path;
  if (fd >= 0 && out.size > 0)
    out.fd = fd;
  else if (fd >= 0)
    close(fd);
}

enum class Step { kMore, kMoved, kEnded, kBroken };

// Sends what the pipe to the host takes of the image under way; kEnded when the image cannot
// go on: the pipe is gone, or the file ended short of the size its header gave.
Step sendSome(int toHost, Outgoing& out, std::vector<char>& buffer) {
  if (out.headerSent < out.header.size()) {
    ssize_t done =
        write(toHost, out.header.data() + out.headerSent, out.header.size() - out.headerSent);
    if (done < 0) return errno == EAGAIN || errno == EINTR ? Step::kMore : Step::kEnded;
    out.headerSent += static_cast<size_t>(done);
    return Step::kMoved;
  }
  size_t left = static_cast<size_t>(out.size - out.offset);
  ssize_t moved = moveBytes(out.fd, &out.offset, toHost, left < kChunk ? left : kChunk,
                            buffer.data(), buffer.size(), false);
  if (moved < 0) return errno == EAGAIN || errno == EINTR ? Step::kMore : Step::kEnded;
  if (moved == 0) return Step::kEnded;
  if (out.offset == out.size) {
    close(out.fd);
    out.fd = -1;
  }
  return Step::kMoved;
}

// The result under way from the host.
struct Incoming {
  char header[kResultHeader] = {};
  size_t headerHave = 0;
  int fd = -1;
  unsigned long long left = 0;
};

// The record of a result into RECORDS, written with the others that came at once.
void noteResult(Drive& drive, size_t index, char kind, std::string& records) {
  const std::string& path = drive.queue.paths[index];
  appendRecord(records, kind == kMirrorResult ? kMirroredRecord : kFailedRecord, index,
               drive.job->number);
  if (kind == kLogResult) {
    drive.failures = true;
    if (drive.job->tellFailures) say("failed: " + path);
  }
}

void recordResult(Drive& drive, size_t index, char kind) {
  std::string record;
  noteResult(drive, index, kind, record);
  writeAll(drive.records, record.data(), record.size());
}

// A whole result that came back: moved into OUTDIR and recorded.
void placeResult(Drive& drive, size_t index, char kind) {
  const SlotJob& job = *drive.job;
  std::string output = baseName(drive.queue.paths[index]) + job.suffix;
  if (kind == kMirrorResult) {
    if (placeMirror(drive.part, job.outdir, output)) recordResult(drive, index, kind);
    return;
  }
  std::string target = job.outdir + "/" + output + ".log";
  if (rename(drive.part.c_str(), target.c_str()) != 0) {
    say("cannot move " + target + ": " + strerror(errno));
    return;
  }
  recordResult(drive, index, kind);
}

// A result the host put in OUTDIR itself: it counts once it is there as seen from here.
bool resultSeen(Drive& drive, size_t index, char kind, std::string& records) {
  const SlotJob& job = *drive.job;
  std::string target = job.outdir + "/" + baseName(drive.queue.paths[index]) + job.suffix +
                       (kind == kMirrorResult ? ".pgm" : ".log");
  if (fileSize(target) < 0) {
    drive.trouble = "its result " + target + " is not there as seen from this machine";
    return false;
  }
  noteResult(drive, index, kind, records);
  return true;
}

enum class Header { kBeat, kResult, kNotAResult };

// What a result's header says, its size into SIZE: a beat has none, and a result is one the
// stream may send now, with an image in flight for it to count for.
Header readHeader(const Drive& drive, const char* header, unsigned long long& size) {
  bool sized = frameNumber(header + 1, size);
  if (header[0] == kBeatResult && sized && size == 0) return Header::kBeat;
  if ((header[0] != kMirrorResult && header[0] != kLogResult) || !sized || drive.inFlight.empty()) {
    return Header::kNotAResult;
  }
  return Header::kResult;
}

Step notAResult(Drive& drive) {
  drive.trouble = "its stream sent what is not a result";
  return Step::kBroken;
}

// The answers under way from a host that sees the files: each a bare header, so that every
// answer and beat that came at once is read at once.
struct Answers {
  char bytes[kResultHeader * (kPathsInFlight + 1)] = {};
  size_t have = 0;
};

// Takes the answers the host has sent; each counts for the oldest image in flight, their
// records written at once. Those before one that breaks the stream still count.
Step takeAnswers(Drive& drive, int fromHost, Answers& in) {
  ssize_t got = read(fromHost, in.bytes + in.have, sizeof in.bytes - in.have);
  if (got < 0) return errno == EAGAIN || errno == EINTR ? Step::kMore : Step::kEnded;
  if (got == 0) return Step::kEnded;
  in.have += static_cast<size_t>(got);
  Step step = Step::kMoved;
  std::string records;
  size_t used = 0;
  for (; in.have - used >= kResultHeader; used += kResultHeader) {
    const char* header = in.bytes + used;
    unsigned long long size = 0;
    Header says = readHeader(drive, header, size);
    if (says == Header::kBeat) continue;
    // The host put the result in OUTDIR: its answer carries no bytes.
    if (says == Header::kNotAResult || size != 0) {
      step = notAResult(drive);
      break;
    }
    if (!resultSeen(drive, drive.inFlight.front(), header[0], records)) {
      step = Step::kBroken;
      break;
    }
    drive.inFlight.pop_front();
    ++drive.settled;
  }
  if (!records.empty()) writeAll(drive.records, records.data(), records.size());
  in.have -= used;
  std::memmove(in.bytes, in.bytes + used, in.have);
  return step;
}

// Takes what the host has sent of the result under way; a result that is whole counts for the
// oldest image in flight.
Step takeSome(Drive& drive, int fromHost, Incoming& in, std::vector<char>& buffer) {
  if (in.fd < 0) {
    ssize_t got = read(fromHost, in.header + in.headerHave, kResultHeader - in.headerHave);
    if (got < 0) return errno == EAGAIN || errno == EINTR ? Step::kMore : Step::kEnded;
    if (got == 0) return Step::kEnded;
    in.headerHave += static_cast<size_t>(got);
    if (in.headerHave < kResultHeader) return Step::kMoved;
    in.headerHave = 0;
    Header says = readHeader(drive, in.header, in.left);
    if (says == Header::kBeat) return Step::kMoved;
    if (says == Header::kNotAResult) return notAResult(drive);
    in.fd = open(drive.part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (in.fd < 0) {
      say("cannot write " + drive.part + ": " + strerror(errno));
      drive.trouble = "its result cannot be written here";
      return Step::kBroken;
    }
  } else {
    size_t count = in.left < kChunk ? static_cast<size_t>(in.left) : kChunk;
    ssize_t moved = moveBytes(fromHost, nullptr, in.fd, count, buffer.data(), buffer.size(), false);
    if (moved < 0 && (errno == EAGAIN || errno == EINTR)) return Step::kMore;
    if (moved < 0) {
      say("cannot write " + drive.part + ": " + strerror(errno));
      drive.trouble = "its result cannot be written here";
      return Step::kBroken;
    }
    if (moved == 0) return Step::kEnded;
    in.left -= static_cast<unsigned long long>(moved);
  }
  if (in.left > 0) return Step::kMoved;
  bool whole = close(in.fd) == 0;
  in.fd = -1;
  if (whole) placeResult(drive, drive.inFlight.front(), in.header[0]);
  removeQuietly(drive.part);
  drive.inFlight.pop_front();
  ++drive.settled;
  return Step::kMoved;
}

// Starts COMMAND with its standard input and output on pipes of ours, its standard error on
// ERRFILE; returns its process, or -1.
pid_t startCommand(const std::vector<std::string>& words, const std::string& errFile,
                   int& toCommand, int& fromCommand) {
  std::vector<char*> command;
  for (const std::string& word : words) command.push_back(const_cast<char*>(word.c_str()));
  command.push_back(nullptr);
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
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &standard, nullptr);
    if (err < 0 || dup2(in[0], STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0 ||
        dup2(err, STDERR_FILENO) < 0) {
      _exit(kCannotStartStatus);
    }
    execvp(command[0], command.data());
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
// results as they come. True when it ended because the queue was done and every image
// drawn came back; otherwise the images whose results did not come stay in flight.
bool exchange(Drive& drive, int toHost, int fromHost) {
  std::vector<char> buffer(kChunk);
  Outgoing out;
  Incoming in;
  Answers answers;
  std::vector<size_t> drawn;
  bool drawing = true;
  bool waiting = false;
  bool ended = false;
  long long heard = monotonicMs();
  long long looked = monotonicMs();
  bool alone = false;
  while (stopSignal == 0) {
    waiting = false;
    bool paths = drive.job->mode == SlotMode::kPaths;
    if (!out.busy() && toHost >= 0 && drawing &&
        drive.inFlight.size() < (paths ? kPathsRefillAt + 1 : kInFlight)) {
      // One image, or paths up to the limit, drawn in one turn of the queue's lock with the
      // settling of those recorded, their frames sent in one write.
      holdSlot(*drive.job);
      drawn.clear();
      Draw draw = Draw::kDone;
      if (isLost(drive.job->scratch, drive.job->host)) {
        settleRecorded(drive);
      } else {
        draw = drawImages(drive.queue, drive.settled,
                          paths ? kPathsInFlight - drive.inFlight.size() : 1, drawn);
        drive.settled = 0;
      }
      std::string frames;
      for (size_t index : drawn) {
        if (drive.inFlight.empty()) heard = monotonicMs();
        startImage(drive.queue.paths[index], drive.job->mode, out);
        frames += out.header;
        drive.inFlight.push_back(index);
      }
      if (paths) out.header = frames;
      if (!drawn.empty()) alone = false;
      if (draw == Draw::kWait && drive.inFlight.empty()) releaseSlot(*drive.job);
      // Waiting for images others hold: only while one of them is there to give any back,
      // which it does before it ends, so a draw after a look that found none sees them.
      if (draw == Draw::kWait && alone) draw = Draw::kDone;
      if (draw == Draw::kWait && monotonicMs() - looked > kLookEveryMs) {
        looked = monotonicMs();
        alone = !otherSlotsHolding(*drive.job);
      }
      if (draw != Draw::kImage) {
        waiting = draw == Draw::kWait;
        drawing = draw == Draw::kWait;
      }
    }
    if (drive.settled > 0) settleRecorded(drive);
    // Everything drawn is sent: the host ends when its input does.
    if (!out.busy() && !drawing && toHost >= 0) {
      close(toHost);
      toHost = -1;
    }
    pollfd watch[2] = {{fromHost, POLLIN, 0}, {toHost, POLLOUT, 0}};
    nfds_t count = toHost >= 0 && out.busy() ? 2 : 1;
    int ready = poll(watch, count, waiting ? kWaitCheckMs : kStopCheckMs);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && count == 2 && watch[1].revents != 0) {
      Step step = sendSome(toHost, out, buffer);
      if (step == Step::kMoved) heard = monotonicMs();
      if (step == Step::kEnded) {
        // The host's side is gone, or the image shrank under us: nothing more goes, and what
        // the host returns still counts.
        close(toHost);
        toHost = -1;
        drawing = false;
        if (out.fd >= 0) close(out.fd);
        out = Outgoing();
      }
    }
    if (ready > 0 && watch[0].revents != 0) {
      Step step =
          paths ? takeAnswers(drive, fromHost, answers) : takeSome(drive, fromHost, in, buffer);
      if (step == Step::kMoved) heard = monotonicMs();
      if (step == Step::kEnded || step == Step::kBroken) {
        ended = step == Step::kEnded && !drawing && drive.inFlight.empty();
        break;
      }
    }
    if (!drive.inFlight.empty() && monotonicMs() - heard > kSilentLimitMs) {
      drive.trouble = "silent for " + std::to_string(kSilentLimitMs / 1000) + " s";
      break;
    }
  }
  settleRecorded(drive);
  if (toHost >= 0) close(toHost);
  if (out.fd >= 0) close(out.fd);
  if (in.fd >= 0) close(in.fd);
  removeQuietly(drive.part);
  return ended;
}

// Waits for the command. Asked to END, it gets SIGTERM at once; otherwise it has a grace time
// to end by itself first, as a host's side does once its input or output is closed. One that
// lingers after SIGTERM is killed.
int waitCommand(pid_t child, bool end) {
  if (end) kill(child, SIGTERM);
  long long deadline = monotonicMs() + kEndGraceMs;
  bool killed = false;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return -1;
    if ((stopSignal != 0 || monotonicMs() > deadline) && !end) {
      end = true;
      kill(child, SIGTERM);
      deadline = monotonicMs() + kEndGraceMs;
    } else if (end && !killed && monotonicMs() > deadline) {
      killed = true;
      kill(child, SIGKILL);
    }
    timespec pause = {0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The last line of the host's complaints that says why, never empty.
std::string lossReason(const Drive& drive, const std::string& complaints, int status) {
  if (!drive.trouble.empty()) return drive.trouble;
  std::string last;
  size_t from = 0;
  for (size_t end; from < complaints.size(); from = end + 1) {
    end = complaints.find('\n', from);
    if (end == std::string::npos) end = complaints.size();
    std::string line = complaints.substr(from, end - from);
    if (!line.empty() && line.rfind("vantor16bit-batch: failed: ", 0) != 0) last = line;
  }
  if (!last.empty()) return last;
  if (status == 0) return "its side of the stream ended early";
  if (status == kSshLost) return "its connection ended";
  if (status > 128)
    return std::string("its ssh command ended by signal ") + strsignal(status - 128);
  return "its stream ended with status " + std::to_string(status);
}

}  // namespace

int driveHost(SlotJob& job) {
  // A host that is gone shows as a failed write, not as the end of the batch's side.
  signal(SIGPIPE, SIG_IGN);
  Drive drive;
  drive.job = &job;
  std::string slotFile = job.scratch + "/slot/" + std::to_string(job.number);
  drive.part = slotFile + ".part";
  drive.records = openRecords(job.scratch);
  if (!openQueue(drive.queue, job.scratch) || drive.records < 0) {
    say("cannot draw from the queue in " + job.scratch + ": " + strerror(errno));
    return 1;
  }
  drive.queue.slots = countSlots(job.scratch);
  int toHost = -1;
  int fromHost = -1;
  std::string errFile = slotFile + ".err";
  pid_t ssh = startCommand(job.command, errFile, toHost, fromHost);
  if (ssh < 0) {
    say("cannot start " + job.command[0] + ": " + strerror(errno));
    return 1;
  }
  bool ended = exchange(drive, toHost, fromHost);
  close(fromHost);
  int status = waitCommand(ssh, !drive.trouble.empty() || stopSignal != 0);
  std::string complaints = readFile(errFile);
  removeQuietly(errFile);
  int result = drive.failures ? kFailedStatus : 0;
  if (stopSignal != 0) {
    // Stopped, the images in hand are neither mirrored nor failed: left to --resume.
    settleImages(drive.queue, drive.inFlight.size());
    result = 128 + stopSignal;
  } else if (!ended) {
    markLost(job.scratch, job.host, lossReason(drive, complaints, status));
    giveBack(drive.queue, std::vector<size_t>(drive.inFlight.begin(), drive.inFlight.end()),
             job.host);
    result = kLostStatus;
  } else if (!complaints.empty()) {
    writeAll(STDERR_FILENO, complaints.data(), complaints.size());
  }
  closeQueue(drive.queue);
  close(drive.records);
  return result;
}

}  // namespace batch
