// The batch worker: the one program the batch front end runs for its jobs, here and on hosts.
//
//   vantor16bit-batch-worker OUTDIR SUFFIX SCRATCHROOT FLAGS IMAGE...
//     mirrors a share of images here, one child running the tool's own code each, and writes
//     for every image one NUL-ended record to standard output: "M" and the image's path when
//     mirrored, "F" and the output's name when it failed. FLAGS holds "t" to write one line per
//     failed image to standard error, "l" when the one IMAGE is a file of NUL-ended image paths
//     ("-" for standard input), "-" for neither.
//   vantor16bit-batch-worker --draw SCRATCH NAME OUTDIR SUFFIX FLAGS
//     the same, for images drawn one at a time from the batch's common queue in SCRATCH (see
//     image_queue.h) until it is done: a slot here beside slots on other hosts;
//   vantor16bit-batch-worker --serve SUFFIX
//     a host's side of the stream to a host that shares no files with the batch;
//   vantor16bit-batch-worker --drive ...
//     the batch's side of that stream, one job slot's (see host_stream.h).
#include <cstring>
#include <string>
#include <vector>

#include "batch/host_stream.h"
#include "batch/image_queue.h"
#include "batch/image_run.h"

namespace {

constexpr int kUsageStatus = 64;

using batch::Share;
using batch::stopSignal;

// Where a share's images come from: a list given whole, or the batch's common queue.
struct Images {
  std::vector<std::string> list;
  size_t next = 0;
  batch::ImageQueue* queue = nullptr;
};

bool nextImage(Images& images, std::string& path) {
  if (images.queue != nullptr) return batch::drawImage(*images.queue, path);
  if (images.next >= images.list.size()) return false;
  path = images.list[images.next++];
  return true;
}

int mirrorImages(Share& share, const std::string& scratchRoot, Images& images) {
  if (!batch::startShare(share, scratchRoot)) return 1;
  int failed = 0;
  std::string path;
  while (stopSignal == 0 && nextImage(images, path)) {
    if (batch::mirrorImage(share, path, path) == batch::Outcome::kFailed) failed = 1;
  }
  batch::removeScratch(share);
  if (stopSignal != 0) return 128 + stopSignal;
  return failed;
}

int mirrorShare(char** argv, int count) {
  Share share;
  share.outdir = argv[0];
  share.suffix = argv[1];
  share.tellFailures = std::strchr(argv[3], 't') != nullptr;
  Images images;
  if (std::strchr(argv[3], 'l') == nullptr) {
    images.list.assign(argv + 4, argv + count);
  } else if (count != 5 || !batch::readList(argv[4], images.list)) {
    batch::say(std::string("cannot read the list of images ") + (count > 4 ? argv[4] : ""));
    return 1;
  }
  return mirrorImages(share, argv[2], images);
}

int drawShare(char** argv) {
  Share share;
  std::string scratch = argv[0];
  share.outdir = argv[2];
  share.suffix = argv[3];
  share.tellFailures = std::strchr(argv[4], 't') != nullptr;
  batch::ImageQueue queue;
  Images images;
  images.queue = &queue;
  int status = 1;
  if (batch::openQueue(queue, scratch, argv[1], "")) {
    status = mirrorImages(share, scratch, images);
  } else {
    batch::say("cannot draw from the queue in " + scratch);
  }
  batch::closeQueue(queue);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  batch::catchStops();
  if (argc == 3 && std::strcmp(argv[1], "--serve") == 0) return batch::serveImages(argv[2]);
  if (argc > 1 && std::strcmp(argv[1], "--drive") == 0) return batch::driveHost(argc, argv);
  if (argc == 7 && std::strcmp(argv[1], "--draw") == 0) return drawShare(argv + 2);
  if (argc < 6) {
    batch::say("usage: vantor16bit-batch-worker OUTDIR SUFFIX SCRATCHROOT FLAGS IMAGE...");
    return kUsageStatus;
  }
  return mirrorShare(argv + 1, argc - 1);
}
