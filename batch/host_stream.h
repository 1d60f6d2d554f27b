// The stream between the batch and a host that shares no files with it: one ssh channel a job
// slot, open for the whole batch, carrying images one way and their results the other.
//
//   to the host, an image:     KIND, PATHLENGTH, SIZE, the path, the image's bytes
//                              (KIND "I", or "N" and size 0 when the image cannot be read)
//   from the host, its result: KIND, SIZE, the bytes  (KIND "M" the mirror, "F" the log)
//
// Numbers are twenty decimal digits, so a header has a fixed length and its reader takes it
// whole without reading into the bytes after it: those go between file and pipe by splice,
// never through the worker. Results come back in the order the images went. The batch's side
// keeps a few images in flight, so the host mirrors one while the next arrives and the last
// returns, and draws each image from the batch's common queue only when the slot has room for
// it: a slow host holds no more than its few, and a lost one no more than those.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace batch {

constexpr char kImageFrame = 'I';
constexpr char kUnreadableFrame = 'N';
constexpr char kMirrorResult = 'M';
constexpr char kLogResult = 'F';
constexpr size_t kNumberDigits = 20;
constexpr size_t kImageHeader = 1 + 2 * kNumberDigits;
constexpr size_t kResultHeader = 1 + kNumberDigits;
// Pipes this large take an image in a few steps; the pipes ssh gives the host's command are
// 64 KiB otherwise, and ssh then moves its data in many small writes.
constexpr int kPipeSize = 1 << 20;
constexpr size_t kChunk = 1 << 20;

// KIND followed by each number in twenty digits.
std::string frameHeader(char kind, unsigned long long first);
std::string frameHeader(char kind, unsigned long long first, unsigned long long second);
// The number of twenty digits at TEXT; false when they are not all digits.
bool frameNumber(const char* text, unsigned long long& number);

void widenPipe(int fd);

// Moves up to COUNT bytes from FROM (at *OFFSET when OFFSET is not null) to TO, one of them a
// pipe, by splice, or through BUFFER where the file cannot be spliced; returns the bytes moved,
// 0 at the end of FROM, -1 on an error. Unless WAIT, a pipe with no room or no data gives -1
// with errno EAGAIN rather than a wait.
ssize_t moveBytes(int from, off_t* offset, int to, size_t count, char* buffer, size_t size,
                  bool wait);

// The host's side: runs in its job directory, reads images from standard input until it ends
// between two images, and writes each result to standard output as soon as it is made.
int serveImages(const char* suffix);

// The batch's side of one slot, started by the engine:
//   --drive SCRATCH NAME OUTDIR SUFFIX FLAGS LOSTMARK ERRFILE -- SSH-COMMAND...
// SSH-COMMAND reaches the host's serveImages. Images are drawn from SCRATCH/list at the place
// SCRATCH/next holds, under a lock on SCRATCH/lock, until the list is done or LOSTMARK exists;
// each image drawn is added to SCRATCH/job/NAME before it is sent. A result that arrived whole
// is moved into OUTDIR and recorded on standard output as a job run here records it. The ssh
// command's standard error goes to ERRFILE. Returns 0 when every image drawn came back, the
// ssh command's status when it failed (255: the host was lost), 3 when results are missing.
int driveHost(int argc, char** argv);

}  // namespace batch
