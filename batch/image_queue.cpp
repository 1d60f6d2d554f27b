// Drawing from the batch's common queue of images, one image at a time.
#include "batch/image_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include "batch/image_run.h"

namespace batch {

bool openQueue(ImageQueue& queue, const std::string& scratch, const std::string& name,
               const std::string& stopMark) {
  queue.stopMark = stopMark;
  queue.lockFd = open((scratch + "/lock").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  queue.nextFd = open((scratch + "/next").c_str(), O_RDWR | O_CLOEXEC);
  queue.drawnFd =
      open((scratch + "/job/" + name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  return queue.lockFd >= 0 && queue.nextFd >= 0 && queue.drawnFd >= 0 &&
         readList(scratch + "/list", queue.paths);
}

// The place in SCRATCH/next only grows, so its new text is never shorter than the old; the
// front end's shares rewrite the same file under the same lock.
bool drawImage(ImageQueue& queue, std::string& path) {
  if (!queue.stopMark.empty() && access(queue.stopMark.c_str(), F_OK) == 0) return false;
  if (flock(queue.lockFd, LOCK_EX) != 0) return false;
  char text[32] = {};
  ssize_t got = pread(queue.nextFd, text, sizeof text - 1, 0);
  size_t next = got > 0 ? std::strtoull(text, nullptr, 10) : queue.paths.size();
  bool drawn = next < queue.paths.size();
  if (drawn) {
    std::string place = std::to_string(next + 1) + "\n";
    drawn =
        pwrite(queue.nextFd, place.data(), place.size(), 0) == static_cast<ssize_t>(place.size());
    path = queue.paths[next];
  }
  flock(queue.lockFd, LOCK_UN);
  if (!drawn) return false;
  std::string entry = path;
  entry.push_back('\0');
  return writeAll(queue.drawnFd, entry.data(), entry.size());
}

void closeQueue(ImageQueue& queue) {
  for (int* fd : {&queue.lockFd, &queue.nextFd, &queue.drawnFd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

}  // namespace batch
