// The batch worker: the one program the batch front end runs for its jobs, here and on hosts.
//
//   vantor16bit-batch-worker OUTDIR SUFFIX SCRATCHROOT FLAGS IMAGE...
//     mirrors the images given here, one child running the tool's own code each, and writes
//     for every image one NUL-ended record to standard output: "M" and the image's path when
//     mirrored, "F" and the output's name when it failed. FLAGS holds "t" to write one line per
//     failed image to standard error, "-" for none. The batch itself runs slots; this form runs
//     the worker's image handling alone, as its tests do.
//   vantor16bit-batch-worker --screen OUTDIR SUFFIX RESUME CWD
//     the front end's checks of the images before anything runs, and the lists they leave, as
//     its coprocess (see image_screen.h);
//   vantor16bit-batch-worker --queue SCRATCH
//     makes the batch's queue of the images in SCRATCH/list and its records (see
//     image_queue.h, outcome_records.h);
//   vantor16bit-batch-worker --slot SCRATCH N OUTDIR SUFFIX FLAGS
//     one job slot of a batch, here or driving a host's stream (see job_slot.h);
//   vantor16bit-batch-worker --serve SUFFIX
//   vantor16bit-batch-worker --serve-paths OUTDIR SUFFIX SCRATCH
//     a host's side of that stream (see host_stream.h);
//   vantor16bit-batch-worker --tally SCRATCH TOTAL COLUMNS
//   vantor16bit-batch-worker --sum SCRATCH OUTDIR SUFFIX INTERRUPTED
//     the batch's progress line and its sum (see batch_tally.h).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "batch/batch_tally.h"
#include "batch/host_stream.h"
#include "batch/image_queue.h"
#include "batch/image_run.h"
#include "batch/image_screen.h"
#include "batch/job_slot.h"
#include "batch/outcome_records.h"

namespace {

constexpr int kUsageStatus = 64;

using batch::Share;
using batch::stopSignal;

// One NUL-ended record to standard output, in one write.
void writeRecord(char kind, const std::string& text) {
  std::string record(1, kind);
  record += text;
  record.push_back('\0');
  batch::writeAll(STDOUT_FILENO, record.data(), record.size());
}

int mirrorShare(char** argv, int count) {
  Share share;
  share.outdir = argv[0];
  share.suffix = argv[1];
  share.tellFailures = std::strchr(argv[3], 't') != nullptr;
  if (!batch::startShare(share, argv[2])) return 1;
  int failed = 0;
  for (int next = 4; stopSignal == 0 && next < count; ++next) {
    std::string path = argv[next];
    batch::Outcome outcome = batch::mirrorImage(share, path, path);
    if (outcome == batch::Outcome::kMirrored) writeRecord('M', path);
    if (outcome == batch::Outcome::kFailed) {
      writeRecord('F', batch::baseName(path) + share.suffix);
      failed = 1;
    }
  }
  batch::removeScratch(share);
  if (stopSignal != 0) return 128 + stopSignal;
  return failed;
}

// The queue and the records of a batch whose list is in SCRATCH.
int makeBatchFiles(const std::string& scratch) {
  std::vector<std::string> images;
  if (batch::readList(scratch + "/list", images) && batch::makeQueue(scratch, images.size()) &&
      batch::makeRecords(scratch, images.size())) {
    return 0;
  }
  batch::say("cannot make the queue of images in " + scratch + ": " + strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  batch::catchStops();
  if (argc == 3 && std::strcmp(argv[1], "--serve") == 0) return batch::serveImages(argv[2]);
  if (argc == 5 && std::strcmp(argv[1], "--serve-paths") == 0) {
    return batch::servePaths(argv[2], argv[3], argv[4]);
  }
  if (argc > 1 && std::strcmp(argv[1], "--screen") == 0) return batch::screenImages(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--queue") == 0) return makeBatchFiles(argv[2]);
  if (argc > 1 && std::strcmp(argv[1], "--slot") == 0) return batch::runSlot(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--tally") == 0) return batch::tallyProgress(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--sum") == 0) return batch::sumUp(argc, argv);
  if (argc < 6) {
    batch::say("usage: vantor16bit-batch-worker OUTDIR SUFFIX SCRATCHROOT FLAGS IMAGE...");
    return kUsageStatus;
  }
  return mirrorShare(argv + 1, argc - 1);
}
