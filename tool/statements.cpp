// The tool's statements that are one call into the text layer: open (of an image: or the
// refusal of its name), close, rewind, backspace, the read that passes over one record, and
// the normal stop.
#include "tool/statements.h"

#include "textio/failure_report.h"
#include "tool/mirror_tool.h"

namespace vantor {

void passRecordStatement(Statement number, Connection connection, RecordCheck check) {
  readStatement(number, connection, Wanted::NoOutcome, ItemList::Empty,
                [&](const textio::TextUnit& unit) {
                  if (check != nullptr) check(unit);
                });
}

void openStatement(Statement number, Connection connection, const char* fileName,
                   size_t fileNameLength, textio::OpenStatus status) {
  statementFrame(number, Wanted::NoOutcome, [&] {
    textio::openConnection(connectionNumber(connection), fileName, fileNameLength, status);
  });
}

void openImageStatement(Statement number, const ImageFile& file, textio::OpenStatus status) {
  statementFrame(number, Wanted::NoOutcome, [&] {
    if (file.refusal[0] != '\0') {
      textio::raiseCondition(textio::ConditionKind::Refused, file.refusal);
    } else {
      textio::openConnection(connectionNumber(Connection::Image), file.name, kNameLength, status);
    }
  });
}

void closeStatement(Statement number, Connection connection) {
  statementFrame(number, Wanted::NoOutcome,
                 [&] { textio::closeConnection(connectionNumber(connection)); });
}

void rewindStatement(Statement number, Connection connection) {
  statementFrame(number, Wanted::NoOutcome,
                 [&] { textio::rewindConnection(connectionNumber(connection)); });
}

void backspaceStatement(Statement number, Connection connection) {
  statementFrame(number, Wanted::NoOutcome,
                 [&] { textio::backspaceConnection(connectionNumber(connection)); });
}

void stopStatement(Statement number) {
  statement_detail::beginFrame(number, Wanted::NoOutcome);
  textio::normalStop();
}

}  // namespace vantor
