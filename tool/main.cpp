// Entry point: the arguments (none for a run; --help and --version answer and end), then the
// grid block is obtained before anything else and the tool's sequence runs.
#include <unistd.h>

#include <cstring>

#include "tool/mirror_tool.h"

namespace {

constexpr char kUsage[] =
    "usage: vantor16bit          (takes no arguments)\n"
    "\n"
    "Mirrors a plain \"P2\" graymap from left to right. Reads two base names from\n"
    "vantor.par in the working directory (the input image, then on a later line the\n"
    "output image), reads <input>.pgm and writes <output>.pgm. Many images at once:\n"
    "vantor16bit-batch. Manual: man vantor16bit\n";
constexpr char kVersion[] = "vantor16bit " VANTOR_VERSION "\n";

// sysexits' EX_USAGE, as the batch front end answers a wrong request.
constexpr int kExitUsage = 64;

// The whole text in as few writes as the descriptor takes; false when it takes no more.
bool writeAll(int descriptor, const char* text, size_t length) {
  while (length > 0) {
    ssize_t written = write(descriptor, text, length);
    if (written < 0) return false;
    text += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

// The answer to arguments, which a run never takes: the run itself never reads them, so any
// argument ends the process here, before vantor.par or any image is touched.
[[noreturn]] void answerArguments(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    _exit(writeAll(STDOUT_FILENO, kUsage, sizeof kUsage - 1) ? 0 : 1);
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    _exit(writeAll(STDOUT_FILENO, kVersion, sizeof kVersion - 1) ? 0 : 1);
  }
  writeAll(STDERR_FILENO, kUsage, sizeof kUsage - 1);
  _exit(kExitUsage);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) answerArguments(argc, argv);
  vantor::runMirrorTool(vantor::obtainPixelGrid());
}
