// The batch's common queue of images, which every job slot over hosts draws from: the paths in
// SCRATCH/list, and in SCRATCH/next the place of the next one, taken under a lock on
// SCRATCH/lock (the front end's shares take theirs under the same lock). Each slot adds what it
// draws to its own list SCRATCH/job/NAME, so that the batch can tell afterwards which images a
// slot had in hand.
#pragma once

#include <string>
#include <vector>

namespace batch {

struct ImageQueue {
  std::string stopMark;  // no more is drawn once this file exists
  std::vector<std::string> paths;
  int lockFd = -1;
  int nextFd = -1;
  int drawnFd = -1;
};

bool openQueue(ImageQueue& queue, const std::string& scratch, const std::string& name,
               const std::string& stopMark);
// The next image; false when the queue is done or the stop mark is there.
bool drawImage(ImageQueue& queue, std::string& path);
void closeQueue(ImageQueue& queue);

}  // namespace batch
