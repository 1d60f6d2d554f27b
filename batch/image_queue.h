// The batch's common queue of images, which every job slot draws from one image at a time, and
// the one place that writes it:
//   SCRATCH/list   the images' paths, each NUL-ended, in the order given (the front end's)
//   SCRATCH/queue  "NEXT TAKEN INHAND\n", numbers of twenty digits: the place in the list of
//                  the next image never drawn, how many of the images given back have been
//                  drawn again, and how many images slots hold whose outcome is not recorded
//   SCRATCH/back   images given back by a slot whose host was lost, one line each, "INDEX
//                  HOST\n" in twenty digits: drawn before any new one
// The state changes only under a lock on SCRATCH/queue. A slot that finds nothing to draw
// while other slots still hold images waits: what a lost host held comes back to it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace batch {

struct ImageQueue {
  std::vector<std::string> paths;
  int stateFd = -1;
  int backFd = -1;
  // How many slots draw from the queue: a draw of several takes no more than its share of
  // what is left, so that near the end no slot holds images while another has none to do.
  size_t slots = 1;
};

struct QueueState {
  size_t next = 0;
  size_t taken = 0;
  size_t inHand = 0;
};

// An image given back, and the host that had it.
struct GivenBack {
  size_t index = 0;
  size_t host = 0;
};

enum class Draw { kImage, kWait, kDone };

// Writes a new queue into SCRATCH for the COUNT images of its list.
bool makeQueue(const std::string& scratch, size_t count);
bool openQueue(ImageQueue& queue, const std::string& scratch);
// The next image into INDEX: one given back first, then one never drawn; kWait when there is
// none now but slots hold images that may come back, kDone when the batch has no more.
Draw drawImage(ImageQueue& queue, size_t& index);
// Settles SETTLED images of the hand and draws up to WANT images into INDICES, in one turn of
// the lock, but no more than the slots' share of the images left (one at least): kImage when
// it drew them all, otherwise what the draw that found none gave.
Draw drawImages(ImageQueue& queue, size_t settled, size_t want, std::vector<size_t>& indices);
// Waits a moment after kWait.
void pauseForQueue();
// COUNT images of the hand are settled: their outcomes are recorded, or they are let go
// unrun when the batch stops.
void settleImages(ImageQueue& queue, size_t count);
// The images INDICES, held for HOST, go back to the queue for the other slots.
void giveBack(ImageQueue& queue, const std::vector<size_t>& indices, size_t host);
void closeQueue(ImageQueue& queue);

// The queue's state and every image given back, read after the batch.
bool readQueue(const std::string& scratch, QueueState& state, std::vector<GivenBack>& back);

}  // namespace batch
