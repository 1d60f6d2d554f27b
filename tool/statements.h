// The tool's statements: the numbers the failure reports name them by, the connections they
// name, and one helper for each kind of statement, which is the whole frame around the text
// layer's operation: a read statement (readStatement, passRecordStatement), a write statement
// (writeStatement, writeRowStatement) and a connection statement (open, close, rewind,
// backspace). A statement function then says only what its statement reads or writes:
//   readStatement(Statement::ReadDimensions, Connection::Image, Wanted::NoOutcome,
//                 ItemList::Given, [&] { textio::readIntegerItem(&dimensions.ncols); ... });
// The frame's steps are taken here, in their order, for every statement; the number, the
// connection, the outcomes wanted and the item list are each of their own type, so a step
// cannot be left out and two arguments cannot change places unnoticed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "textio/failure_report.h"
#include "textio/reading/free_format_reader.h"
#include "textio/records/text_unit.h"
#include "textio/rows/rounded_record.h"
#include "textio/writing/record_writer.h"
#include "tool/mirror_tool.h"

namespace vantor {

// Every statement of a run, under the number its failure report names; users act on these
// numbers (README's table), so each operation keeps its number.
enum class Statement : int32_t {
  OpenParameterFile = 48,
  ReadInputName = 49,
  ReadOutputName = 50,
  CloseParameterFile = 51,
  OpenInput = 58,
  PassMagic = 67,
  ScanHeaderRecord = 69,
  BackspaceToDate = 76,
  RereadDate = 77,
  RewindInput = 81,
  PassMagicAgain = 82,
  PassComment = 84,
  ReadDimensions = 86,
  AnnounceReading = 87,
  ReadSamples = 88,
  CloseInput = 89,
  OpenOutput = 98,
  AnnounceWriting = 99,
  WriteMagic = 100,
  WriteRms = 102,
  WriteDate = 103,
  WritePixsiz = 104,
  WriteLat0 = 105,
  WriteLon0 = 106,
  WriteDimensions = 107,
  WriteMaxval = 108,
  WriteRow = 110,
  CloseOutput = 112,
  NormalStop = 117,
};

// The connections a run names: the parameter file, the image (the input, then the output), and
// the console, which writes reach on the default connection.
enum class Connection : int32_t {
  ParameterFile = 1,
  Image = 27,
  Console = -1,
};
static_assert(static_cast<int32_t>(Connection::Console) == textio::kDefaultUnit);

inline int32_t connectionNumber(Connection connection) { return static_cast<int32_t>(connection); }

// The outcomes a statement asks to have back; any condition it did not ask for ends the run
// with its report.
enum class Wanted { NoOutcome, ErrorAndEndOfFile };

// Whether a read statement's list holds items. A read with an empty list still consumes a
// record, and meets the end of the file where there is none.
enum class ItemList { Given, Empty };

// The edit format of a free-format write.
inline constexpr const char* kFreeFormat = nullptr;

namespace statement_detail {

inline void beginFrame(Statement number, Wanted wanted) {
  bool wantsOutcomes = wanted == Wanted::ErrorAndEndOfFile;
  textio::beginStatement(kSourceName, static_cast<int32_t>(number), wantsOutcomes, wantsOutcomes);
}

}  // namespace statement_detail

// One statement around `operation`, a single operation of the text layer; returns the
// statement's outcome, which is kOutcomeCompleted unless `wanted` asked for another.
template <class Operation>
inline textio::StatementOutcome statementFrame(Statement number, Wanted wanted,
                                               Operation&& operation) {
  statement_detail::beginFrame(number, wanted);
  operation();
  return textio::endStatement();
}

// A free-format read statement on `connection`: `readItems()` (or `readItems(unit)`, for a
// statement that looks at the record itself) reads the list's items, and whatever of the last
// record they leave is passed over.
template <class Items>
inline textio::StatementOutcome readStatement(Statement number, Connection connection,
                                              Wanted wanted, ItemList list, Items&& readItems) {
  return statementFrame(number, wanted, [&] {
    textio::TextUnit* unit = textio::startRead(connectionNumber(connection));
    textio::beginFreeFormatRead(*unit);
    if constexpr (std::is_invocable_v<Items, textio::TextUnit&>) {
      readItems(*unit);
    } else {
      readItems();
    }
    textio::discardRecordRest();
    textio::finishRead(unit, list == ItemList::Empty);
  });
}

// A look at the record a statement is about to pass over; it may end the run with a condition.
using RecordCheck = void (*)(const textio::TextUnit& unit);
// A read with no items: consumes exactly one record, whatever it holds, after `check`, when
// given, has looked at it.
void passRecordStatement(Statement number, Connection connection, RecordCheck check = nullptr);

// A write statement of one record on `connection`, in `editFormat` or kFreeFormat: the items
// `writeItems()` writes.
template <class Items>
inline void writeStatement(Statement number, Connection connection, const char* editFormat,
                           Items&& writeItems) {
  statementFrame(number, Wanted::NoOutcome, [&] {
    textio::beginWrite(connectionNumber(connection), editFormat);
    writeItems();
    textio::endWrite();
  });
}

// The write statement of one mirrored row: the nearest integers of reals[count - 1] down to
// reals[0], one record in free format.
inline void writeRowStatement(Statement number, Connection connection, const float* reals,
                              int32_t count) {
  statementFrame(number, Wanted::NoOutcome, [&] {
    textio::writeNearestIntegerRecord(connectionNumber(connection), reals, count);
  });
}

// The connection statements.
void openStatement(Statement number, Connection connection, const char* fileName,
                   size_t fileNameLength, textio::OpenStatus status);
// The open of an image on the image connection, or in its place the failure with the refusal
// of its name, before the file system sees the name.
void openImageStatement(Statement number, const ImageFile& file, textio::OpenStatus status);
void closeStatement(Statement number, Connection connection);
void rewindStatement(Statement number, Connection connection);
void backspaceStatement(Statement number, Connection connection);

// The normal stop, inside its own statement: every connection closed, the held output written.
[[noreturn]] void stopStatement(Statement number);

}  // namespace vantor
