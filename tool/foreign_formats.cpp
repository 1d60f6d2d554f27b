// The first record of an input image that plainly belongs to another Netpbm format, and the
// message that names the format and the conversion to a plain graymap. Any other first record,
// "P2" or not, is passed over unread.
//   "P5"        -> binary graymap: convert it with pnmtoplainpnm
//   "P5 3 2 255" -> the same (the magic may share its record)
//   "P8", "p5", " P5", "P" -> not refused
#include <cstdio>

#include "tool/mirror_tool.h"

namespace vantor {

namespace {

struct ForeignFormat {
  unsigned char digit;  // the magic is 'P' and this digit
  const char* text;     // the file name, then what the file is and how to convert it
};

// The conversions end in a plain graymap: colour goes to grey, a bitmap to a graymap, a PAM
// image of any tuple type to a graymap by way of its nearest PNM form.
constexpr ForeignFormat kForeignFormats[] = {
    {'1', "%.*s is a plain bitmap (P1): convert it with pgmtopgm and pnmtoplainpnm"},
    {'3', "%.*s is a plain pixmap (P3): convert it with ppmtopgm and pnmtoplainpnm"},
    {'4', "%.*s is a binary bitmap (P4): convert it with pgmtopgm and pnmtoplainpnm"},
    {'5', "%.*s is a binary graymap (P5): convert it with pnmtoplainpnm"},
    {'6', "%.*s is a binary pixmap (P6): convert it with ppmtopgm and pnmtoplainpnm"},
    {'7', "%.*s is a PAM image (P7): convert it with pamtopnm, ppmtopgm and pnmtoplainpnm"},
};

}  // namespace

bool describeForeignFormat(const unsigned char* record, size_t recordLength, const char* fileName,
                           size_t fileNameLength, char (&text)[kForeignFormatTextLength]) {
  if (recordLength < 2 || record[0] != 'P') return false;
  for (const ForeignFormat& format : kForeignFormats) {
    if (record[1] != format.digit) continue;
    std::snprintf(text, sizeof text, format.text, static_cast<int>(fileNameLength), fileName);
    return true;
  }
  return false;
}

}  // namespace vantor
