// The tool's short statements: open (of an image: or the refusal of its name), close, and the
// read with no items.
#include "tool/statements.h"

#include "textio/failure_report.h"
#include "textio/reading/free_format_reader.h"
#include "tool/mirror_tool.h"

namespace vantor {

void openStatement(int32_t statementNumber, int32_t connection, const char* fileName,
                   size_t fileNameLength, textio::OpenStatus status) {
  textio::beginStatement(kSourceName, statementNumber, false, false);
  textio::openConnection(connection, fileName, fileNameLength, status);
  textio::endStatement();
}

void openImageStatement(int32_t statementNumber, const ImageFile& file, textio::OpenStatus status) {
  textio::beginStatement(kSourceName, statementNumber, false, false);
  if (file.refusal[0] != '\0') {
    textio::raiseCondition(textio::ConditionKind::Refused, file.refusal);
  } else {
    textio::openConnection(kImageUnit, file.name, kNameLength, status);
  }
  textio::endStatement();
}

void closeStatement(int32_t statementNumber, int32_t connection) {
  textio::beginStatement(kSourceName, statementNumber, false, false);
  textio::closeConnection(connection);
  textio::endStatement();
}

void skipRecordStatement(int32_t statementNumber, int32_t connection, RecordCheck check) {
  textio::beginStatement(kSourceName, statementNumber, false, false);
  textio::TextUnit* unit = textio::startRead(connection);
  if (check != nullptr) check(*unit);
  textio::beginFreeFormatRead(*unit);
  textio::discardRecordRest();
  textio::finishRead(unit, true);
  textio::endStatement();
}

}  // namespace vantor
