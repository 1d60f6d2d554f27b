// The host's side of the stream: receives each image into one file of its job directory,
// mirrors it there with the tool's own code, and sends back the mirror or the log at once,
// then removes it; or, on a host that sees the batch's files, mirrors each path it is sent into
// OUTDIR and sends back only which of the two it made, holding those answers while further
// paths wait so that several go in one write. While the tool runs it beats.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "batch/host_stream.h"
#include "batch/image_run.h"

namespace batch {

namespace {

constexpr char kReceived[] = "received";
// Never made: an image that cannot be read goes to the tool as a name with no file behind it.
constexpr char kNothing[] = "unreadable";
constexpr char kResults[] = "out";
// No path the batch sends is longer: the system's own limit on a path is far below it.
constexpr unsigned long long kPathLimit = 1 << 20;

enum class Read { kWhole, kEnded, kBroken };

// Exactly COUNT bytes of standard input into DATA: kEnded when it ends before the first.
Read readExact(char* data, size_t count) {
  size_t have = 0;
  while (have < count) {
    ssize_t got = read(STDIN_FILENO, data + have, count - have);
    if (got < 0 && errno == EINTR && stopSignal == 0) continue;
    if (got <= 0) return have == 0 && got == 0 ? Read::kEnded : Read::kBroken;
    have += static_cast<size_t>(got);
  }
  return Read::kWhole;
}

// Moves exactly SIZE bytes from FROM (at its start when it is a file) to TO.
bool moveExact(int from, bool fromFile, int to, unsigned long long size, char* buffer) {
  off_t offset = 0;
  while (size > 0) {
    size_t count = size < kChunk ? static_cast<size_t>(size) : kChunk;
    ssize_t moved = moveBytes(from, fromFile ? &offset : nullptr, to, count, buffer, kChunk, true);
    if (moved < 0 && errno == EINTR && stopSignal == 0) continue;
    if (moved <= 0) return false;
    size -= static_cast<unsigned long long>(moved);
  }
  return true;
}

// Each image overwrites the last in one file, cut to its size, rather than a file emptied and
// filled anew: its pages stay in the page cache for the whole batch instead of being
// allocated, reserved on the disk and freed for every image, which costs about as much again
// as the writing itself.
bool receiveImage(unsigned long long size, char* buffer) {
  int fd = open(kReceived, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = moveExact(STDIN_FILENO, false, fd, size, buffer) &&
            ftruncate(fd, static_cast<off_t>(size)) == 0;
  return close(fd) == 0 && ok;
}

bool sendResult(char kind, const std::string& file, char* buffer) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  off_t size = lseek(fd, 0, SEEK_END);
  bool ok = size >= 0;
  if (ok) {
    std::string header = frameHeader(kind, static_cast<unsigned long long>(size));
    ok = writeAll(STDOUT_FILENO, header.data(), header.size()) &&
         moveExact(fd, true, STDOUT_FILENO, static_cast<unsigned long long>(size), buffer);
  }
  close(fd);
  return ok;
}

// More of the stream waits in standard input, or its end does.
bool inputWaiting() {
  pollfd watch = {STDIN_FILENO, POLLIN, 0};
  return poll(&watch, 1, 0) > 0;
}

// Sends the answers held, if any.
bool sendAnswers(std::string& answers, size_t& held) {
  bool sent = answers.empty() || writeAll(STDOUT_FILENO, answers.data(), answers.size());
  answers.clear();
  held = 0;
  return sent;
}

// Ready to send results and beats to standard output.
void prepareShare(Share& share) {
  widenPipe(STDIN_FILENO);
  widenPipe(STDOUT_FILENO);
  share.beatFd = STDOUT_FILENO;
  share.beatMs = kBeatMs;
  share.beat = frameHeader(kBeatResult, 0);
}

// Serves frames until standard input ends between two: images whole when PATHS is false,
// paths of images in OUTDIR's sight when it is true.
int serveFrames(Share& share, bool paths) {
  // Only a file that cannot be spliced goes through it, so its pages are left untouched
  // otherwise: the fork of each run then has none of them to copy.
  std::unique_ptr<char[]> spare(new char[kChunk]);
  char* buffer = spare.get();
  char header[kImageHeader];
  std::string path;
  // Answers of paths done, held while the next path is already here.
  std::string answers;
  size_t held = 0;
  int status = 0;
  while (stopSignal == 0) {
    Read read = readExact(header, sizeof header);
    if (read == Read::kEnded) break;
    unsigned long long pathLength = 0;
    unsigned long long size = 0;
    bool framed =
        read == Read::kWhole && frameNumber(header + 1, pathLength) &&
        frameNumber(header + 1 + kNumberDigits, size) && pathLength > 0 &&
        pathLength <= kPathLimit &&
        (paths ? header[0] == kPathFrame && size == 0
               : header[0] == kImageFrame || (header[0] == kUnreadableFrame && size == 0));
    if (framed) {
      path.resize(static_cast<size_t>(pathLength));
      framed = readExact(path.data(), path.size()) == Read::kWhole;
    }
    if (!framed) {
      if (stopSignal == 0) say("the stream of images broke off");
      status = 1;
      break;
    }
    if (header[0] == kImageFrame && !receiveImage(size, buffer)) {
      if (stopSignal == 0) say("cannot receive " + path + ": " + strerror(errno));
      status = 1;
      break;
    }
    std::string input = paths                      ? path
                        : header[0] == kImageFrame ? std::string(kReceived)
                                                   : std::string(kNothing);
    Outcome outcome = mirrorImage(share, path, input);
    if (outcome == Outcome::kStopped) break;
    bool mirrored = outcome == Outcome::kMirrored;
    char kind = mirrored ? kMirrorResult : kLogResult;
    bool sent;
    if (paths) {
      // The result is in OUTDIR already: only its kind goes back, with the next ones when they
      // are waiting, never past the point where the batch's side refills.
      answers += frameHeader(kind, 0);
      ++held;
      sent = (held < kAnswersHeld && inputWaiting()) || sendAnswers(answers, held);
    } else {
      std::string result =
          share.outdir + "/" + baseName(path) + share.suffix + (mirrored ? ".pgm" : ".log");
      sent = sendResult(kind, result, buffer);
      removeQuietly(result);
    }
    if (!sent) {
      status = 1;
      break;
    }
  }
  if (!paths) removeQuietly(kReceived);
  if (!sendAnswers(answers, held) && status == 0) status = 1;
  return status;
}

}  // namespace

int serveImages(const char* suffix) {
  Share share;
  share.outdir = kResults;
  share.suffix = suffix;
  prepareShare(share);
  if (!startShare(share, ".")) return 1;
  int status = serveFrames(share, false);
  rmdir(share.outdir.c_str());
  removeScratch(share);
  if (stopSignal != 0) return 128 + stopSignal;
  return status;
}

int servePaths(const char* outdir, const char* suffix, const char* scratch) {
  Share share;
  share.outdir = outdir;
  share.suffix = suffix;
  prepareShare(share);
  if (!startShare(share, scratch)) return 1;
  int status = serveFrames(share, true);
  removeScratch(share);
  if (stopSignal != 0) return 128 + stopSignal;
  return status;
}

}  // namespace batch
