// The first record of an input image that plainly belongs to another Netpbm format, or that is a
// graymap's magic with its dimension values on the same record, and the message that says how to
// make it a graymap the header scan reads. Any other first record, "P2" or not, is passed over
// unread.
//   "P5"        -> binary graymap: convert it with pnmtoplainpnm NAME
//   "P5 3 2 255" -> the same (the magic may share its record)
//   "P2 3 2 255", "P2-3" -> values on the magic's record: P2 on a record of its own
//   "P2", "P2  ", "P2 # made by hand", "P8", "p5", " P5", "P" -> not refused
#include <cstdio>

#include "textio/samples/character_classes.h"
#include "tool/mirror_tool.h"

namespace vantor {

namespace {

struct ForeignFormat {
  unsigned char digit;  // the magic is 'P' and this digit
  const char* what;     // what the file is
  const char* before;   // the command that converts it runs as before, the file name, after
  const char* after;
};

// The conversions end in a plain graymap on standard output: colour goes to grey, a bitmap to a
// graymap, a PAM image of any tuple type to a graymap by way of its nearest PNM form. Each is a
// command line that runs as shown (pgmtopgm reads standard input only).
constexpr ForeignFormat kForeignFormats[] = {
    {'1', "a plain bitmap (P1)", "pgmtopgm < ", " | pnmtoplainpnm"},
    {'3', "a plain pixmap (P3)", "ppmtopgm ", " | pnmtoplainpnm"},
    {'4', "a binary bitmap (P4)", "pgmtopgm < ", " | pnmtoplainpnm"},
    {'5', "a binary graymap (P5)", "pnmtoplainpnm ", ""},
    {'6', "a binary pixmap (P6)", "ppmtopgm ", " | pnmtoplainpnm"},
    {'7', "a PAM image (P7)", "pamtopnm ", " | ppmtopgm | pnmtoplainpnm"},
};

// The name, what the file is, then the command line with the name in it. The conversions drop
// the comment lines, and with them the georeferencing; the manual page shows how to keep them.
constexpr char kForeignFormatText[] =
    "%.*s is %s: convert it with %s%.*s%s; man vantor16bit shows how to keep its # lines";

// The header scan passes over the first record whole, so values standing after "P2" on it would
// be lost and the samples taken for the dimensions.
constexpr char kValuesOnMagicRecord[] =
    "%.*s has values after P2 on its first line: put P2 on a line of its own, as pnmtoplainpnm "
    "%.*s does; man vantor16bit shows how to keep its # lines";

bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// "P2", then blanks, then the start of a number: a digit, or a sign or decimal point before one.
bool holdsValuesAfterGraymapMagic(const unsigned char* record, size_t recordLength) {
  if (recordLength < 2 || record[0] != 'P' || record[1] != '2') return false;
  size_t at = 2;
  while (at < recordLength && isBlank(record[at])) ++at;
  if (at < recordLength && (record[at] == '+' || record[at] == '-')) ++at;
  if (at < recordLength && record[at] == '.') ++at;
  return at < recordLength && textio::isDigit(record[at]);
}

}  // namespace

bool describeForeignFormat(const unsigned char* record, size_t recordLength, const char* fileName,
                           size_t fileNameLength, char (&text)[kForeignFormatTextLength]) {
  if (holdsValuesAfterGraymapMagic(record, recordLength)) {
    int length = static_cast<int>(fileNameLength);
    std::snprintf(text, sizeof text, kValuesOnMagicRecord, length, fileName, length, fileName);
    return true;
  }
  if (recordLength < 2 || record[0] != 'P') return false;
  for (const ForeignFormat& format : kForeignFormats) {
    if (record[1] != format.digit) continue;
    int length = static_cast<int>(fileNameLength);
    std::snprintf(text, sizeof text, kForeignFormatText, length, fileName, format.what,
                  format.before, length, fileName, format.after);
    return true;
  }
  return false;
}

}  // namespace vantor
