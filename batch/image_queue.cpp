// Drawing from the batch's common queue of images, one image at a time, and giving back.
#include "batch/image_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "batch/host_stream.h"
#include "batch/image_run.h"
#include "batch/outcome_records.h"

namespace batch {

namespace {

constexpr char kStateFile[] = "/queue";
constexpr char kBackFile[] = "/back";
constexpr size_t kStateSize = 3 * (kNumberDigits + 1);
constexpr size_t kBackLine = 2 * (kNumberDigits + 1);

std::string stateText(const QueueState& state) {
  return fixedNumber(state.next) + ' ' + fixedNumber(state.taken) + ' ' +
         fixedNumber(state.inHand) + '\n';
}

bool parseState(const char* text, QueueState& state) {
  unsigned long long next = 0;
  unsigned long long taken = 0;
  unsigned long long inHand = 0;
  bool ok = frameNumber(text, next) && frameNumber(text + kNumberDigits + 1, taken) &&
            frameNumber(text + 2 * (kNumberDigits + 1), inHand);
  state = {static_cast<size_t>(next), static_cast<size_t>(taken), static_cast<size_t>(inHand)};
  return ok;
}

bool readState(int fd, QueueState& state) {
  char text[kStateSize];
  return pread(fd, text, sizeof text, 0) == static_cast<ssize_t>(sizeof text) &&
         parseState(text, state);
}

bool writeState(int fd, const QueueState& state) {
  std::string text = stateText(state);
  return pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

bool readBackLine(int fd, size_t place, GivenBack& entry) {
  char line[kBackLine];
  unsigned long long index = 0;
  unsigned long long host = 0;
  if (pread(fd, line, sizeof line, static_cast<off_t>(place * kBackLine)) !=
          static_cast<ssize_t>(sizeof line) ||
      !frameNumber(line, index) || !frameNumber(line + kNumberDigits + 1, host)) {
    return false;
  }
  entry = {static_cast<size_t>(index), static_cast<size_t>(host)};
  return true;
}

size_t backCount(int fd) {
  off_t end = lseek(fd, 0, SEEK_END);
  return end > 0 ? static_cast<size_t>(end) / kBackLine : 0;
}

// The state under the lock, changed by CHANGE; false when it cannot be read or written.
template <typename Change>
bool changeState(ImageQueue& queue, Change change) {
  if (flock(queue.stateFd, LOCK_EX) != 0) return false;
  QueueState state;
  bool ok = readState(queue.stateFd, state);
  if (ok && change(state)) ok = writeState(queue.stateFd, state);
  flock(queue.stateFd, LOCK_UN);
  return ok;
}

// The images not yet drawn, given back or new, split over the slots and rounded up.
size_t shareOfLeft(const ImageQueue& queue, const QueueState& state, size_t back) {
  size_t left = (back > state.taken ? back - state.taken : 0) +
                (queue.paths.size() > state.next ? queue.paths.size() - state.next : 0);
  size_t slots = std::max<size_t>(queue.slots, 1);
  return std::max<size_t>((left + slots - 1) / slots, 1);
}

// Takes the next image into INDEX and into the hand: one given back first, then one never
// drawn; with none left, kWait while slots hold images that may come back.
Draw takeNext(ImageQueue& queue, QueueState& state, size_t back, size_t& index) {
  GivenBack entry;
  if (state.taken < back && readBackLine(queue.backFd, state.taken, entry)) {
    ++state.taken;
    index = entry.index;
  } else if (state.next < queue.paths.size()) {
    index = state.next++;
  } else {
    return state.inHand > 0 ? Draw::kWait : Draw::kDone;
  }
  ++state.inHand;
  return Draw::kImage;
}

}  // namespace

bool makeQueue(const std::string& scratch, size_t count) {
  if (!writeFile(scratch + kStateFile, stateText(QueueState())) ||
      !writeFile(scratch + kBackFile, "")) {
    return false;
  }
  // Every image may be given back once, and then again: room for the first time at least.
  int fd = open((scratch + kBackFile).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    keepRoom(fd, count * kBackLine);
    close(fd);
  }
  return fd >= 0;
}

bool openQueue(ImageQueue& queue, const std::string& scratch) {
  queue.stateFd = open((scratch + kStateFile).c_str(), O_RDWR | O_CLOEXEC);
  queue.backFd = open((scratch + kBackFile).c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  return queue.stateFd >= 0 && queue.backFd >= 0 && readList(scratch + "/list", queue.paths);
}

Draw drawImage(ImageQueue& queue, size_t& index) {
  Draw draw = Draw::kDone;
  bool ok = changeState(queue, [&](QueueState& state) {
    draw = takeNext(queue, state, backCount(queue.backFd), index);
    return draw == Draw::kImage;
  });
  return ok ? draw : Draw::kDone;
}

Draw drawImages(ImageQueue& queue, size_t settled, size_t want, std::vector<size_t>& indices) {
  Draw draw = Draw::kDone;
  size_t had = indices.size();
  bool ok = changeState(queue, [&](QueueState& state) {
    state.inHand = state.inHand > settled ? state.inHand - settled : 0;
    size_t back = backCount(queue.backFd);
    want = std::min(want, shareOfLeft(queue, state, back));
    size_t index = 0;
    for (draw = Draw::kImage; draw == Draw::kImage && indices.size() - had < want;) {
      draw = takeNext(queue, state, back, index);
      if (draw == Draw::kImage) indices.push_back(index);
    }
    return settled > 0 || indices.size() > had;
  });
  if (!ok) {
    indices.resize(had);
    return Draw::kDone;
  }
  return draw;
}

void settleImages(ImageQueue& queue, size_t count) {
  if (count == 0) return;
  changeState(queue, [&](QueueState& state) {
    state.inHand = state.inHand > count ? state.inHand - count : 0;
    return true;
  });
}

void giveBack(ImageQueue& queue, const std::vector<size_t>& indices, size_t host) {
  if (indices.empty()) return;
  std::string lines;
  for (size_t index : indices) {
    lines += fixedNumber(index) + ' ' + fixedNumber(host) + '\n';
  }
  // Appended under the lock, with the hand, so that a slot never sees one without the other.
  changeState(queue, [&](QueueState& state) {
    writeAll(queue.backFd, lines.data(), lines.size());
    state.inHand = state.inHand > indices.size() ? state.inHand - indices.size() : 0;
    return true;
  });
}

void pauseForQueue() {
  // Long enough to cost nothing while another slot finishes its last images, short enough
  // that the batch's end, and an image given back, are seen at once: a slot here ends at most
  // this long after the last image.
  constexpr long kPauseNs = 10'000'000;
  timespec pause = {0, kPauseNs};
  nanosleep(&pause, nullptr);
}

void closeQueue(ImageQueue& queue) {
  for (int* fd : {&queue.stateFd, &queue.backFd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool readQueue(const std::string& scratch, QueueState& state, std::vector<GivenBack>& back) {
  ImageQueue queue;
  queue.stateFd = open((scratch + kStateFile).c_str(), O_RDONLY | O_CLOEXEC);
  queue.backFd = open((scratch + kBackFile).c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = queue.stateFd >= 0 && queue.backFd >= 0 && readState(queue.stateFd, state);
  size_t count = ok ? backCount(queue.backFd) : 0;
  for (size_t place = 0; ok && place < count; ++place) {
    GivenBack entry;
    ok = readBackLine(queue.backFd, place, entry);
    back.push_back(entry);
  }
  closeQueue(queue);
  return ok;
}

}  // namespace batch
