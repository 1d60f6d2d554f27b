// The batch's tally: while the jobs run, the progress line on a terminal and the messages of
// the engine and the jobs, each on a line of its own; after them, the sum of what every image
// became, told to the user and kept in OUTDIR/vantor16bit-batch.results:
//   OUTCOME TAB HOST TAB PATH     one line an image: OUTCOME "mirrored", "failed", "skipped",
//                                 "not run" or "not returned"; HOST the login of the host that
//                                 mirrored it (":" this machine), that lost it, or "-"
//   vantor16bit-batch-worker --tally SCRATCH TOTAL COLUMNS   (messages on standard input;
//                                                             COLUMNS 0: no progress line)
//   vantor16bit-batch-worker --sum SCRATCH OUTDIR SUFFIX INTERRUPTED
// It reads what the slots leave (outcome_records.h, image_queue.h, job_slot.h) and the lists
// the front end wrote: SCRATCH/list the images run, SCRATCH/unreadable and SCRATCH/skipped
// the others, each NUL-ended. The sum's exit status is the batch's.
#pragma once

namespace batch {

int tallyProgress(int argc, char** argv);
int sumUp(int argc, char** argv);

}  // namespace batch
