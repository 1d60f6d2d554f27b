// One job slot of the batch, the engine's job from start to end:
//   vantor16bit-batch-worker --slot SCRATCH N OUTDIR SUFFIX FLAGS
// The front end writes the slot's plan into SCRATCH/slot/N, NUL-ended words:
//   MODE HOST LOGIN COMMAND...
// MODE "here" mirrors on this machine; "files" streams paths to a host that sees this
// machine's files, whose worker mirrors from them into OUTDIR; "transfer" streams the images
// themselves to a host that shares no files, and their results back. HOST is the host's
// number in the host file, LOGIN its name in messages, COMMAND the ssh command that starts the
// host's side of the stream. Every slot draws its images from the common queue one at a time
// (image_queue.h) and records each outcome (outcome_records.h); FLAGS holds "t" to write one
// line per failed image to standard error. The slot's ssh command writes its standard error
// into SCRATCH/slot/N.err.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace batch {

enum class SlotMode { kHere, kPaths, kImages };

struct SlotJob {
  std::string scratch;
  size_t number = 0;
  std::string outdir;
  std::string suffix;
  bool tellFailures = false;
  SlotMode mode = SlotMode::kHere;
  size_t host = 0;
  std::string login;
  std::vector<std::string> command;
  int planFd = -1;  // the plan, open for its lock
  bool holding = false;
};

// The plan of slot NUMBER in SCRATCH; false when it cannot be read.
bool readSlotPlan(const std::string& scratch, size_t number, SlotJob& job);
// How many slots the batch has: the plans written.
size_t countSlots(const std::string& scratch);
// Every slot's plan, for the tally.
bool readSlotPlans(const std::string& scratch, std::vector<SlotJob>& jobs);
int runSlot(int argc, char** argv);
// A slot holds a lock on its plan while it may hold images: taken before it draws, let go
// while it waits with nothing in hand, and let go by the system when the slot ends however it
// ends. A slot that waits for images others hold stops waiting once no other slot holds the
// lock: none is left that could give any back.
void holdSlot(SlotJob& job);
void releaseSlot(SlotJob& job);
bool otherSlotsHolding(const SlotJob& job);

}  // namespace batch
