// One image through the tool in the worker's scratch directory, and what every mode of the
// worker shares around it: its messages, its lists and its stop signals.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace batch {

// The signal that asked the worker to stop, 0 while none has.
extern volatile sig_atomic_t stopSignal;

struct Share {
  std::string outdir;
  std::string suffix;
  std::string scratch;  // this job's own directory
  bool tellFailures = false;
  int reportFd = -1;  // the tool's standard error, kept in memory: the output's disk may be full
  int nullFd = -1;
  // While the tool runs longer than BEATMS, BEAT is written to BEATFD every BEATMS: a host
  // that mirrors a large image is not taken for a silent one.
  int beatFd = -1;
  int beatMs = 0;
  std::string beat;
};

enum class Outcome { kMirrored, kFailed, kStopped };

bool writeAll(int fd, const char* data, size_t size);
void say(const std::string& line);
void removeQuietly(const std::string& path);
bool writeFile(const std::string& path, const std::string& text);
// The whole of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
// Milliseconds on a clock that only moves forward.
long long monotonicMs();
std::string absolutePath(const std::string& path);

// The base name of an image: its file name without a final ".pgm".
std::string baseName(const std::string& path);
// The size of a regular file, -1 for anything else.
off_t fileSize(const std::string& path);
// NUL-ended paths from FILE, or from standard input for "-".
bool readList(const std::string& file, std::vector<std::string>& paths);

void catchStops();
bool startShare(Share& share, const std::string& scratchRoot);
void removeScratch(const Share& share);

// Puts a finished mirror in place, then drops the log of an earlier failure.
bool placeMirror(const std::string& from, const std::string& outdir, const std::string& output);

// One image: mirrored from INPUT, named PATH in its log; the caller records the outcome.
Outcome mirrorImage(Share& share, const std::string& path, const std::string& input);

}  // namespace batch
