// A job slot: reads its plan, then mirrors here or drives its host's stream until the queue is
// done, its host is given up, or the batch is stopped.
#include "batch/job_slot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "batch/host_stream.h"
#include "batch/image_queue.h"
#include "batch/image_run.h"
#include "batch/outcome_records.h"

namespace batch {

namespace {

constexpr int kUsageStatus = 64;
constexpr char kModeHere[] = "here";
constexpr char kModePaths[] = "files";
constexpr char kModeImages[] = "transfer";

std::string planFile(const std::string& scratch, size_t number) {
  return scratch + "/slot/" + std::to_string(number);
}

// After WAITS pauses for the queue: whether to wait on. The other slots are looked at once a
// second of waiting.
bool stillWaiting(const SlotJob& job, int& waits) {
  constexpr int kPausesBetweenLooks = 100;
  return ++waits % kPausesBetweenLooks != 0 || otherSlotsHolding(job);
}

// Mirrors here what the queue gives until it is done or the batch stops.
int mirrorHere(SlotJob& job) {
  Share share;
  share.outdir = job.outdir;
  share.suffix = job.suffix;
  share.tellFailures = job.tellFailures;
  ImageQueue queue;
  int records = openRecords(job.scratch);
  if (!openQueue(queue, job.scratch) || records < 0) {
    say("cannot draw from the queue in " + job.scratch + ": " + strerror(errno));
    return 1;
  }
  if (!startShare(share, job.scratch)) return 1;
  int status = 0;
  size_t index = 0;
  int waits = 0;
  bool alone = false;
  while (stopSignal == 0) {
    holdSlot(job);
    Draw draw = drawImage(queue, index);
    if (draw == Draw::kDone) break;
    if (draw == Draw::kWait) {
      releaseSlot(job);
      // Alone since the look before this draw: what a slot gave back before it ended would
      // have been drawn.
      if (alone) break;
      alone = !stillWaiting(job, waits);
      if (!alone) pauseForQueue();
      continue;
    }
    alone = false;
    waits = 0;
    const std::string& path = queue.paths[index];
    Outcome outcome = mirrorImage(share, path, path);
    if (outcome != Outcome::kStopped) {
      writeRecord(records, outcome == Outcome::kMirrored ? kMirroredRecord : kFailedRecord, index,
                  job.number);
      if (outcome == Outcome::kFailed) status = 2;
    }
    settleImages(queue, 1);
  }
  removeScratch(share);
  closeQueue(queue);
  close(records);
  if (stopSignal != 0) return 128 + stopSignal;
  return status;
}

// Over hosts the slots wait at SCRATCH/gate, a FIFO, until the hosts' checks are done: one
// byte each, "g" to go. One byte, so that slots reading at once cannot take parts of each
// other's word.
bool passGate(const std::string& scratch) {
  int fd = open((scratch + "/gate").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  char word = 's';
  ssize_t got;
  while ((got = read(fd, &word, 1)) < 0 && errno == EINTR && stopSignal == 0) {
  }
  close(fd);
  return got == 1 && word == 'g';
}

}  // namespace

bool readSlotPlan(const std::string& scratch, size_t number, SlotJob& job) {
  std::vector<std::string> words;
  if (!readList(planFile(scratch, number), words) || words.size() < 3) return false;
  job.scratch = scratch;
  job.number = number;
  if (words[0] == kModeHere) {
    job.mode = SlotMode::kHere;
  } else if (words[0] == kModePaths) {
    job.mode = SlotMode::kPaths;
  } else if (words[0] == kModeImages) {
    job.mode = SlotMode::kImages;
  } else {
    return false;
  }
  job.host = std::strtoull(words[1].c_str(), nullptr, 10);
  job.login = words[2];
  job.command.assign(words.begin() + 3, words.end());
  return job.mode == SlotMode::kHere || !job.command.empty();
}

size_t countSlots(const std::string& scratch) {
  size_t count = 0;
  while (access(planFile(scratch, count + 1).c_str(), F_OK) == 0) ++count;
  return count;
}

bool readSlotPlans(const std::string& scratch, std::vector<SlotJob>& jobs) {
  size_t count = countSlots(scratch);
  for (size_t number = 1; number <= count; ++number) {
    SlotJob job;
    if (!readSlotPlan(scratch, number, job)) return false;
    jobs.push_back(job);
  }
  return true;
}

void holdSlot(SlotJob& job) {
  if (!job.holding && job.planFd >= 0) job.holding = flock(job.planFd, LOCK_EX) == 0;
}

void releaseSlot(SlotJob& job) {
  if (job.holding) flock(job.planFd, LOCK_UN);
  job.holding = false;
}

bool otherSlotsHolding(const SlotJob& job) {
  for (size_t number = 1;; ++number) {
    if (number == job.number) continue;
    int fd = open(planFile(job.scratch, number).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool holding = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    if (holding) return true;
  }
}

int runSlot(int argc, char** argv) {
  if (argc != 7) {
    say("usage: vantor16bit-batch-worker --slot SCRATCH N OUTDIR SUFFIX FLAGS");
    return kUsageStatus;
  }
  SlotJob job;
  if (!readSlotPlan(argv[2], std::strtoull(argv[3], nullptr, 10), job)) {
    say(std::string("cannot read the plan of slot ") + argv[3] + " in " + argv[2]);
    return 1;
  }
  job.outdir = argv[4];
  job.suffix = argv[5];
  job.tellFailures = std::strchr(argv[6], 't') != nullptr;
  job.planFd = open(planFile(job.scratch, job.number).c_str(), O_RDONLY | O_CLOEXEC);
  if (!passGate(job.scratch)) return stopSignal != 0 ? 128 + stopSignal : 0;
  if (job.mode == SlotMode::kHere) return mirrorHere(job);
  return driveHost(job);
}

}  // namespace batch
