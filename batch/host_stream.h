// The stream between a job slot here and its host: one ssh channel a slot, open for the whole
// batch, carrying images or their paths one way and their outcomes the other.
//
//   to the host, an image:     KIND, PATHLENGTH, SIZE, the path, the image's bytes
//                              (KIND "I", or "N" and size 0 when the image cannot be read;
//                              "P" and size 0 to a host that sees this machine's files: it
//                              mirrors from the path into OUTDIR itself)
//   from the host, its result: KIND, SIZE, the bytes  (KIND "M" the mirror, "F" the log; size
//                              0 from a host that put them in OUTDIR itself)
//   from the host, a beat:     "H", 0, while the tool runs longer than a beat's interval
//
// Numbers are twenty decimal digits, so a header has a fixed length and its reader takes it
// whole without reading into the bytes after it: those go between file and pipe by splice,
// never through the worker. Results come back in the order the images went. The batch's side
// keeps a few images in flight (three images, or up to eight paths sent several at once, whose
// answers come several at once too), so
// the host mirrors one while the next arrives and the last returns, and draws each image from the
// batch's common queue only when the slot has room for it: a slow host holds no more than its few,
// and a lost one no more than those, which go back to the queue.
//
// A host that says nothing while it holds images is given up after kSilentLimitMs: the beats
// keep a host that mirrors a large image from looking silent, and a link that is down without
// a reset (no refusal, no close: a cut cable, a host that froze) is noticed within that time,
// where ssh alone waits for TCP to give up, many minutes. The beats are on the stream rather
// than ssh's keep-alives (ServerAliveInterval) so that no option of the user's ssh
// configuration is overridden and the stream test can show it without a network.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "batch/job_slot.h"

namespace batch {

constexpr char kImageFrame = 'I';
constexpr char kUnreadableFrame = 'N';
constexpr char kPathFrame = 'P';
constexpr char kMirrorResult = 'M';
constexpr char kLogResult = 'F';
constexpr char kBeatResult = 'H';
constexpr size_t kNumberDigits = 20;
constexpr size_t kImageHeader = 1 + 2 * kNumberDigits;
constexpr size_t kResultHeader = 1 + kNumberDigits;
// Paths are small: a host that sees the files is sent them a few at once, refilled when half
// have come back, and answers for the paths it has done while more wait in its input at most
// that half at once, so that this machine, its ssh and the host wake once for several paths
// rather than for each, and the batch's side refills before the host runs dry. Each image the
// host holds more is one more to send again if it is lost.
constexpr size_t kPathsInFlight = 8;
constexpr size_t kPathsRefillAt = kPathsInFlight / 2;
constexpr size_t kAnswersHeld = kPathsInFlight - kPathsRefillAt;
constexpr int kBeatMs = 5'000;
constexpr int kSilentLimitMs = 20'000;
// Pipes this large take an image in a few steps; the pipes ssh gives the host's command are
// 64 KiB otherwise, and ssh then moves its data in many small writes.
constexpr int kPipeSize = 1 << 20;
constexpr size_t kChunk = 1 << 20;

// NUMBER in twenty digits.
std::string fixedNumber(unsigned long long number);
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
//   --serve SUFFIX                      images sent whole (a host that shares no files)
//   --serve-paths OUTDIR SUFFIX SCRATCH paths of images it sees, mirrored into OUTDIR with its
//                                       scratch under SCRATCH; an answer waits while further
//                                       paths do, up to kAnswersHeld answers
int serveImages(const char* suffix);
int servePaths(const char* outdir, const char* suffix, const char* scratch);

// The batch's side of one slot on a host: draws images from the common queue, sends them
// through the slot's ssh command, and records each result that is in OUTDIR as seen from
// here. A host whose stream ends, breaks or falls silent while it holds images is given up:
// marked lost with a reason, its images given back to the queue.
int driveHost(SlotJob& job);

}  // namespace batch
