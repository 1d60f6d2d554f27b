// The front end's checks of a batch's images, before anything runs, and the lists they leave
// for the rest of the batch (SCRATCH/list, SCRATCH/unreadable, SCRATCH/skipped: see
// batch_tally.h). The script runs it as its coprocess, so that no image costs the script more
// than its bytes on a pipe:
//   vantor16bit-batch-worker --screen OUTDIR SUFFIX RESUME CWD
//   in   COUNT, then COUNT image paths as the request gave them, each NUL-ended
//   out  0, then the number of images to run, how many of those are run again as newer than
//        their mirrors (RESUME 1), and the image a host that shares the files is checked
//        against, each NUL-ended; or a refusal, told on standard error: 64 (a usage error) or 1
//   in   TEMPLATE NUL: once OUTDIR is made, where the lists go (a template as mkdtemp takes)
//   out  0 and the folder made, or 73 and why it could not be made or written, NUL-ended;
//        the images that cannot be read are named on standard error first
// and ends at the end of its input, never before (the script reads every answer first).
// OUTDIR is the request's, links resolved; CWD the script's $PWD, before relative paths.
#pragma once

namespace batch {

int screenImages(int argc, char** argv);

}  // namespace batch
