// The progress line while the batch runs, and its sum at the end.
#include "batch/batch_tally.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/image_queue.h"
#include "batch/image_run.h"
#include "batch/job_slot.h"
#include "batch/outcome_records.h"

namespace batch {

namespace {

constexpr int kUsageStatus = 64;
constexpr int kSomeNotMirrored = 2;
constexpr int kInterruptedStatus = 130;
constexpr int kDrawEveryMs = 200;
constexpr char kEngineEndedFile[] = "/ended";
constexpr int kBarWidth = 20;
constexpr char kResultsFile[] = "/vantor16bit-batch.results";
constexpr char kEngineWarning[] = "parallel: Warning:";

// Dividing the monotonic milliseconds by 1000 as a double keeps the fraction, so elapsed times and
// the 200 ms redraw check work in fractional seconds.
double nowSeconds() { return static_cast<double>(monotonicMs()) / 1000; }

void writeText(int fd, const std::string& text) { writeAll(fd, text.data(), text.size()); }

// The state that drawLine, clearLine, passMessage and countRecords share: shown says a bar is on
// the terminal and must be erased before a message, start is the base for the time estimate, and
// drawn is when the bar was last drawn.
struct Progress {
  size_t total = 0;
  size_t done = 0;
  size_t failed = 0;
  size_t columns = 0;  // 0: no terminal, no line
  bool shown = false;
  double start = 0;
  double drawn = 0;
};

void drawLine(Progress& progress) {
  if (progress.columns == 0) return;
  double now = nowSeconds();
  std::string left;
  if (progress.done > 0 && progress.done < progress.total) {
    // The time left is the images still to do times the average seconds per finished image,
    // rounded by adding 0.5. For example, 100 images with 25 done after 50 s gives 75 * 50 / 25 =
    // 150 s, shown as "2:30 left". The bounds check skips the estimate when nothing is done yet,
    // which would divide by zero, and when all images are done.
    long seconds = static_cast<long>((progress.total - progress.done) * (now - progress.start) /
                                         static_cast<double>(progress.done) +
                                     0.5);
    char text[32];
    std::snprintf(text, sizeof text, ", %ld:%02ld left", seconds / 60, seconds % 60);
    left = text;
  }
  // Integer division: 7 of 20 images gives 20 * 7 / 20 = 7 marks. The function returns early when
  // columns is 0, and tallyProgress sets columns to 0 when total is 0, so total is never 0 here.
  size_t filled = kBarWidth * progress.done / progress.total;
  char counts[128];
  std::snprintf(counts, sizeof counts, "] %zu of %zu images %3zu%%, %zu failed", progress.done,
                progress.total, 100 * progress.done / progress.total, progress.failed);
  std::string line = "\r[";
  line.append(filled, '#');
  line.append(kBarWidth - filled, '.');
  line += counts;
  line += left;
  // Cutting the line to the width stops it from wrapping. The escape sequence written after it
  // erases what is left of an older, longer line.
  if (line.size() > progress.columns) line.resize(progress.columns);  // "\r" and columns - 1
  writeText(STDERR_FILENO, line + "\x1b[K");
  progress.shown = true;
  progress.drawn = now;
}

void clearLine(Progress& progress) {
  if (progress.shown) writeText(STDERR_FILENO, "\r\x1b[K");
  progress.shown = false;
}

// A message line: on a line of its own; the engine's warnings (its citation notice) are its
// own business.
void passMessage(Progress& progress, const std::string& line) {
  // Lines that start with the engine's warning prefix are dropped. Any other line first erases the
  // bar so that it begins at column 0, and the next draw puts the bar back.
  if (line.rfind(kEngineWarning, 0) == 0) return;
  clearLine(progress);
  writeText(STDERR_FILENO, line);
}

// Counts the records the slots have added since the last look.
void countRecords(int fd, std::string& text, size_t& used, Progress& progress) {
  // Reads everything added to the records file since the last call. parseRecords sets used to the
  // bytes it consumed, so a record that is only partly written stays in text for the next call.
  // Each record counts as done, and failed records also count as failed.
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  std::vector<OutcomeRecord> records;
  parseRecords(text, used, records);
  text.erase(0, used);
  used = 0;
  for (const OutcomeRecord& entry : records) {
    ++progress.done;
    if (entry.kind == kFailedRecord) ++progress.failed;
  }
}

}  // namespace

int tallyProgress(int argc, char** argv) {
  if (argc != 5) {
    say("usage: vantor16bit-batch-worker --tally SCRATCH TOTAL COLUMNS");
    return kUsageStatus;
  }
  // The batch's stop is the jobs' business: the tally goes on until their messages end.
  signal(SIGINT, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  std::string scratch = argv[2];
  Progress progress;
  progress.total = std::strtoull(argv[3], nullptr, 10);
  progress.columns = std::strtoull(argv[4], nullptr, 10);
  // A total of 0 turns the bar off, which keeps drawLine from dividing by zero.
  if (progress.total == 0) progress.columns = 0;
  progress.start = nowSeconds();
  // O_CREAT lets the tally start before any slot has created the records file. If the open fails,
  // the bar still runs but never counts records.
  int records = open((scratch + "/records").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  std::string recordText;
  size_t used = 0;
  std::string messages;
  drawLine(progress);
  char buffer[65536];
  for (;;) {
    pollfd watch = {STDIN_FILENO, POLLIN, 0};
    int ready = poll(&watch, 1, kDrawEveryMs);
    // got starts at 1 so that a poll timeout (ready is 0) is not taken for the end of input.
    ssize_t got = 1;
    if (ready > 0) {
      got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) messages.append(buffer, static_cast<size_t>(got));
      // Only whole lines are passed on; a trailing partial line waits in messages for more bytes.
      for (size_t end; (end = messages.find('\n')) != std::string::npos;) {
        passMessage(progress, messages.substr(0, end + 1));
        messages.erase(0, end + 1);
      }
    }
    // Records are counted on every turn, timeouts included, so the bar moves even when no messages
    // arrive. Because this runs before the break, the last records are counted too.
    if (records >= 0) countRecords(records, recordText, used, progress);
    if (got <= 0) break;
    // Once the engine has ended, what still holds the messages open is not one of its jobs (a
    // process it left behind): the messages end when none is waiting.
    if (ready == 0 && access((scratch + kEngineEndedFile).c_str(), F_OK) == 0) break;
    // The bar is redrawn at most once every kDrawEveryMs, however often messages arrive.
    if (progress.columns > 0 && nowSeconds() - progress.drawn >= kDrawEveryMs / 1000.0) {
      drawLine(progress);
    }
  }
  // A last message with no newline gets one, so the sum starts on a line of its own.
  if (!messages.empty()) passMessage(progress, messages + "\n");
  if (progress.columns > 0) {
    // The final draw shows the final counts; the clear then removes the bar before the sum is
    // written.
    drawLine(progress);
    clearLine(progress);
  }
  if (records >= 0) close(records);
  return 0;
}

namespace {

struct Sum {
  size_t mirrored = 0;
  size_t failed = 0;
  size_t skipped = 0;
  size_t notRun = 0;
  size_t notReturned = 0;
};

// An outcome entry still at kNone after both passes is reported as "not run".
constexpr char kNone = 0;

// One line a host given up: its name, why, and how many images it held went back.
bool tellLostHosts(const std::string& scratch, const std::vector<SlotJob>& slots,
                   const std::vector<GivenBack>& back) {
  // seen is indexed by host number and grows as needed, so a host with several slots is reported
  // once. Returns whether any host was reported.
  bool told = false;
  std::vector<bool> seen;
  for (const SlotJob& slot : slots) {
    if (slot.host >= seen.size()) seen.resize(slot.host + 1, false);
    if (seen[slot.host] || !isLost(scratch, slot.host)) continue;
    seen[slot.host] = true;
    size_t count = 0;
    for (const GivenBack& entry : back) count += entry.host == slot.host ? 1 : 0;
    std::string reason = lostReason(scratch, slot.host);
    if (reason.empty()) reason = "no reason was kept";
    if (count == 0) {
      say("host " + slot.login + " was lost (" + reason + ")");
    } else {
      say("host " + slot.login + " was lost with " + std::to_string(count) + " images in hand (" +
          reason + "); they went back to the queue");
    }
    told = true;
  }
  return told;
}

std::string hostOf(const std::vector<SlotJob>& slots, size_t number) {
  // Slot numbers start at 1; a number of 0 or past the last slot gives ":".
  return number >= 1 && number <= slots.size() ? slots[number - 1].login : std::string(":");
}

std::string hostNamed(const std::vector<SlotJob>& slots, size_t host) {
  for (const SlotJob& slot : slots) {
    if (slot.host == host) return slot.login;
  }
  return "-";
}

}  // namespace

int sumUp(int argc, char** argv) {
  if (argc != 6) {
    say("usage: vantor16bit-batch-worker --sum SCRATCH OUTDIR SUFFIX INTERRUPTED");
    return kUsageStatus;
  }
  std::string scratch = argv[2];
  std::string outdir = argv[3];
  std::string suffix = argv[4];
  // Any value except exactly "0" counts as interrupted.
  bool interrupted = std::strcmp(argv[5], "0") != 0;
  std::vector<std::string> paths;
  std::vector<std::string> unreadable;
  std::vector<std::string> skipped;
  readList(scratch + "/list", paths);
  readList(scratch + "/unreadable", unreadable);
  readList(scratch + "/skipped", skipped);
  std::vector<SlotJob> slots;
  readSlotPlans(scratch, slots);
  std::vector<OutcomeRecord> records;
  size_t used = 0;
  parseRecords(readFile(scratch + "/records"), used, records);
  QueueState state;
  std::vector<GivenBack> back;
  readQueue(scratch, state, back);

  std::vector<char> outcome(paths.size(), kNone);
  std::vector<std::string> host(paths.size(), "-");
  std::vector<size_t> failedInOrder;
  Sum sum;
  for (const OutcomeRecord& entry : records) {
    // The first record for an index wins. A later record for the same image, or an index past the
    // list, is ignored, so each image is counted once.
    if (entry.index >= paths.size() || outcome[entry.index] != kNone) continue;
    outcome[entry.index] = entry.kind;
    host[entry.index] = hostOf(slots, entry.slot);
    if (entry.kind == kMirroredRecord) {
      ++sum.mirrored;
    } else {
      ++sum.failed;
      failedInOrder.push_back(entry.index);
    }
  }
  constexpr char kNotReturned = 'R';
  for (const GivenBack& entry : back) {
    // A given-back image counts as not returned only if no record settled it, for example when no
    // other slot mirrored it afterwards.
    if (entry.index >= paths.size() || outcome[entry.index] != kNone) continue;
    outcome[entry.index] = kNotReturned;
    host[entry.index] = hostNamed(slots, entry.host);
    ++sum.notReturned;
  }
  // notRun is what is left: 10 paths with 6 mirrored, 1 failed and 2 not returned leaves 1. Each
  // index is counted in at most one of the loops above, so the subtraction cannot go below zero.
  sum.notRun = paths.size() - sum.mirrored - sum.failed - sum.notReturned;
  // Unreadable images are not in the list, so they are added to failed only after notRun is worked
  // out.
  sum.failed += unreadable.size();
  sum.skipped = skipped.size();

  // When interrupted, no host lines and no not-run note are printed. When a lost host was
  // reported, the not-run note is also skipped.
  bool told = !interrupted && tellLostHosts(scratch, slots, back);
  if (!interrupted && !told && sum.notRun > 0) {
    say(std::to_string(sum.notRun) +
        " images were not run: every job slot ended before the "
        "queue did (see " +
        outdir + "/vantor16bit-batch.joblog)");
  }
  std::string line = std::to_string(sum.mirrored) + " mirrored, " + std::to_string(sum.failed) +
                     " failed, " + std::to_string(sum.skipped) + " skipped";
  if (sum.notRun > 0) line += ", " + std::to_string(sum.notRun) + " not run";
  if (sum.notReturned > 0) line += ", " + std::to_string(sum.notReturned) + " not returned";
  // The one-line sum goes to standard output; the logs of failed images go to standard error, in
  // record order.
  writeText(STDOUT_FILENO, line + "\n");
  for (size_t index : failedInOrder) {
    std::string log = outdir + "/" + baseName(paths[index]) + suffix + ".log";
    writeText(STDERR_FILENO, "--- " + log + "\n" + readFile(log));
  }
  size_t unfinished = sum.notRun + sum.notReturned;
  if (unfinished > 0) {
    writeText(STDOUT_FILENO, "the same command with --resume finishes the " +
                                 std::to_string(unfinished) + " images not mirrored\n");
  }

  std::string kept;
  // One results line per listed image, in list order, followed by the unreadable and skipped
  // images with host "-".
  for (size_t index = 0; index < paths.size(); ++index) {
    const char* word = outcome[index] == kMirroredRecord ? "mirrored"
                       : outcome[index] == kFailedRecord ? "failed"
                       : outcome[index] == kNotReturned  ? "not returned"
                                                         : "not run";
    kept += std::string(word) + "\t" + host[index] + "\t" + paths[index] + "\n";
  }
  for (const std::string& path : unreadable) kept += "failed\t-\t" + path + "\n";
  for (const std::string& path : skipped) kept += "skipped\t-\t" + path + "\n";
  std::string results = outdir + kResultsFile;
  // The results are written to a ".part" file and then renamed over the target, so a reader never
  // sees a half-written file. On failure the ".part" file is removed.
  if (!writeFile(results + ".part", kept) ||
      rename((results + ".part").c_str(), results.c_str()) != 0) {
    removeQuietly(results + ".part");
    say("cannot write " + results + ": " + strerror(errno));
  }

  if (interrupted) return kInterruptedStatus;
  // Skipped images do not affect the status. Any failure, counting unreadable images, or any
  // unfinished image gives kSomeNotMirrored.
  return sum.failed > 0 || unfinished > 0 ? kSomeNotMirrored : 0;
}

}  // namespace batch
