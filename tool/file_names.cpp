// Image file names from the base names of the parameter file: the base name up to its first
// blank, followed by ".pgm", cut or blank-padded to 60 characters.
//   "scene01" + 53 blanks         -> "scene01.pgm" + 49 blanks
//   57 characters, no blank       -> those 57 followed by ".pg"
//   60 characters, no blank       -> ".pgm" (no blank found, so nothing of the name is kept)
#include <cstring>

#include "tool/mirror_tool.h"

namespace vantor {

namespace {
constexpr char kImageExtension[] = ".pgm";
constexpr size_t kImageExtensionLength = sizeof kImageExtension - 1;
}  // namespace

void deriveFileName(const char (&baseName)[kNameLength], char (&fileName)[kNameLength]) {
  // Only the characters before the first blank are kept; a name with no blank in all its 60
  // characters keeps none, like a name that begins with a blank.
  const void* blank = std::memchr(baseName, ' ', kNameLength);
  size_t kept = blank ? static_cast<size_t>(static_cast<const char*>(blank) - baseName) : 0;

  char joined[kNameLength + kImageExtensionLength];
  std::memcpy(joined, baseName, kept);
  std::memcpy(joined + kept, kImageExtension, kImageExtensionLength);
  size_t joinedLength = kept + kImageExtensionLength;

  size_t copied = joinedLength < kNameLength ? joinedLength : kNameLength;
  std::memcpy(fileName, joined, copied);
  std::memset(fileName + copied, ' ', kNameLength - copied);
}

}  // namespace vantor
