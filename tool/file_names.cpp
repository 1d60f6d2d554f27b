// Image file names from the base names of the parameter file: the base name up to its first
// blank, followed by ".pgm", cut or blank-padded to 60 characters; and the refusal of a base name
// whose file name would not be the name as written.
//   "scene01" + 53 blanks         -> "scene01.pgm" + 49 blanks
//   57 characters, no blank       -> those 57 followed by ".pg"; refused: too long
//   60 characters, no blank       -> ".pgm" (no blank found, nothing kept); refused: too long
//   'two words'                   -> "two.pgm"; refused: holds a blank
#include <cstdio>
#include <cstring>

#include "tool/mirror_tool.h"

namespace vantor {

namespace {

constexpr char kImageExtension[] = ".pgm";
constexpr size_t kImageExtensionLength = sizeof kImageExtension - 1;

constexpr char kNameEmptyText[] = "File name is empty";
constexpr char kNameHoldsBlankText[] = "File name holds a blank: '%s'";
constexpr char kNameTooLongText[] = "File name too long: '%s' and .pgm exceed 60 characters";

// The base name without its trailing blanks, as the messages show it. A NUL byte, which would
// end the message early, is shown as '?'.
void copyShownName(const char (&baseName)[kNameLength], size_t length,
                   char (&shown)[kNameLength + 1]) {
  for (size_t i = 0; i < length; ++i) shown[i] = baseName[i] == '\0' ? '?' : baseName[i];
  shown[length] = '\0';
}

size_t lengthWithoutTrailingBlanks(const char (&baseName)[kNameLength]) {
  size_t length = kNameLength;
  while (length > 0 && baseName[length - 1] == ' ') --length;
  return length;
}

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

// The derived name equals the name as written followed by ".pgm" exactly when the name is not
// empty, holds no blank before its last other character, was not cut when read, and leaves
// room for the extension. Checked in this order.
NameFault findNameFault(const char (&baseName)[kNameLength], bool cut) {
  size_t length = lengthWithoutTrailingBlanks(baseName);
  if (length == 0) return NameFault::Empty;
  if (std::memchr(baseName, ' ', length) != nullptr) return NameFault::HoldsBlank;
  if (cut || length + kImageExtensionLength > kNameLength) return NameFault::TooLong;
  return NameFault::None;
}

void nameImageFile(const char (&baseName)[kNameLength], bool cut, ImageFile& file) {
  deriveFileName(baseName, file.name);
  char shown[kNameLength + 1];
  copyShownName(baseName, lengthWithoutTrailingBlanks(baseName), shown);
  switch (findNameFault(baseName, cut)) {
    case NameFault::None:
      file.refusal[0] = '\0';
      break;
    case NameFault::Empty:
      std::snprintf(file.refusal, sizeof file.refusal, "%s", kNameEmptyText);
      break;
    case NameFault::HoldsBlank:
      std::snprintf(file.refusal, sizeof file.refusal, kNameHoldsBlankText, shown);
      break;
    case NameFault::TooLong:
      std::snprintf(file.refusal, sizeof file.refusal, kNameTooLongText, shown);
      break;
  }
}

}  // namespace vantor
