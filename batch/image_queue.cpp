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
  queue.scratch = scratch;
  queue.stopMark = stopMark;
  std::string drawn = scratch + "/job/" + name;
  queue.drawnFd = open(drawn.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  return queue.drawnFd >= 0 && readList(scratch + "/list", queue.paths);
}

bool drawImage(ImageQueue& queue, std::string& path) {
  if (!queue.stopMark.empty() && access(queue.stopMark.c_str(), F_OK) == 0) return false;
  std::string lockFile = queue.scratch + "/lock";
  int lock = open(lockFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) close(lock);
    return false;
  }
  std::string nextFile = queue.scratch + "/next";
  char text[32] = {};
  int fd = open(nextFile.c_str(), O_RDONLY | O_CLOEXEC);
  ssize_t got = fd >= 0 ? read(fd, text, sizeof text - 1) : -1;
  if (fd >= 0) close(fd);
  size_t next = got > 0 ? std::strtoull(text, nullptr, 10) : queue.paths.size();
  bool drawn = next < queue.paths.size() && writeFile(nextFile, std::to_string(next + 1) + "\n");
  if (drawn) path = queue.paths[next];
  close(lock);
  if (!drawn) return false;
  std::string entry = path;
  entry.push_back('\0');
  return writeAll(queue.drawnFd, entry.data(), entry.size());
}

void closeQueue(ImageQueue& queue) {
  if (queue.drawnFd >= 0) close(queue.drawnFd);
  queue.drawnFd = -1;
}

}  // namespace batch
