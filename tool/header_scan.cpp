// The header scan of the input image: the first record, refused only when it is the magic of
// another Netpbm format; the scan pass that counts the comment records and takes pixsiz, lat0,
// lon0 and date from them; then the positioning pass and the dimension read.
//   "# pixsiz 0.25"          -> counted, pixsiz 0.25
//   "# pixsize 0.25"         -> counted, pixsiz 0.25 (keys are compared over their own length)
//   "# made by hand"         -> counted, sets nothing
//   "# date 1 2 3 4 5 2004"  -> counted, backspace and re-read for the six date numbers
#include <cstring>
#include <string>

#include "textio/failure_report.h"
#include "textio/reading/free_format_reader.h"
#include "textio/records/text_unit.h"
#include "tool/mirror_tool.h"
#include "tool/statements.h"

namespace vantor {

namespace {

constexpr int kScanReads = 50;
constexpr size_t kTagLength = 15;
constexpr size_t kLabelLength = 60;

struct ScanItems {
  char tag[kTagLength];
  char label[kLabelLength];
  float value = 0.0f;
};

bool labelStartsWith(const ScanItems& items, const char* key) {
  return std::memcmp(items.label, key, std::strlen(key)) == 0;
}

// Asks for both outcomes, so a malformed or short record never ends the run; an item that
// cannot be converted keeps what the previous scan reads left in it.
textio::StatementOutcome scanRead(ScanItems& items) {
  return readStatement(Statement::ScanHeaderRecord, Connection::Image, Wanted::ErrorAndEndOfFile,
                       ItemList::Given, [&] {
                         textio::readCharacterItem(items.tag, kTagLength);
                         textio::readCharacterItem(items.label, kLabelLength);
                         textio::readRealItem(&items.value);
                       });
}

// Back to the start of the record the scan read touched last, and read it again for "#", the
// key and the six date numbers.
void rereadDate(ScanItems& items, int32_t (&date)[6]) {
  backspaceStatement(Statement::BackspaceToDate, Connection::Image);
  readStatement(Statement::RereadDate, Connection::Image, Wanted::NoOutcome, ItemList::Given, [&] {
    textio::readCharacterItem(items.tag, kTagLength);
    textio::readCharacterItem(items.label, kLabelLength);
    for (int32_t& field : date) textio::readIntegerItem(&field);
  });
}

// The first record, the magic, is otherwise never looked at: a file that is plainly another
// Netpbm format ends the run at its pass, before its bytes would be taken as header values
// and samples.
void refuseForeignFormat(const textio::TextUnit& unit) {
  char text[kForeignFormatTextLength];
  const std::string& fileName = unit.fileName;
  size_t fileNameLength = fileName.find_last_not_of(' ') + 1;
  if (describeForeignFormat(unit.recordBytes, unit.recordLength, fileName.data(), fileNameLength,
                            text)) {
    textio::raiseCondition(textio::ConditionKind::Refused, text);
  }
}

void readDimensions(ImageDimensions& dimensions) {
  readStatement(Statement::ReadDimensions, Connection::Image, Wanted::NoOutcome, ItemList::Given,
                [&] {
                  textio::readIntegerItem(&dimensions.ncols);
                  textio::readIntegerItem(&dimensions.nrows);
                  textio::readIntegerItem(&dimensions.maxval);
                });
}

}  // namespace

void scanHeader(ImageMetadata& metadata, ImageDimensions& dimensions) {
  ScanItems items;
  std::memset(items.tag, ' ', kTagLength);
  items.tag[0] = '#';
  std::memset(items.label, ' ', kLabelLength);
  int32_t ncomment = 0;

  passRecordStatement(Statement::PassMagic, Connection::Image, refuseForeignFormat);
  // The scan does not stop at the first record that is not a comment: its remaining reads pass
  // over the dimension values and the samples and count nothing there.
  for (int read = 0; read < kScanReads; ++read) {
    if (scanRead(items) == textio::kOutcomeEndOfFile) break;
    if (items.tag[0] != '#') continue;
    ++ncomment;
    if (labelStartsWith(items, "pixsiz")) metadata.pixsiz = items.value;
    if (labelStartsWith(items, "lat0")) metadata.lat0 = items.value;
    if (labelStartsWith(items, "lon0")) metadata.lon0 = items.value;
    if (labelStartsWith(items, "date")) rereadDate(items, metadata.date);
  }

  // The positioning pass trusts the count: it finds the dimension values only when the counted
  // comments are records 2 to 1 + ncomment.
  rewindStatement(Statement::RewindInput, Connection::Image);
  passRecordStatement(Statement::PassMagicAgain, Connection::Image);
  for (int32_t comment = 0; comment < ncomment; ++comment) {
    passRecordStatement(Statement::PassComment, Connection::Image);
  }
  readDimensions(dimensions);
}

}  // namespace vantor
