// The tool's short statements, each one call into the text layer inside its own statement
// frame: open (of an image: or the refusal of its name), close, and the read with no items that
// passes over one record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/records/text_unit.h"
#include "tool/mirror_tool.h"

namespace vantor {

inline constexpr int32_t kParameterUnit = 1;
inline constexpr int32_t kImageUnit = 27;
inline constexpr int32_t kConsole = textio::kDefaultUnit;  // writes to -1 reach the console

void openStatement(int32_t statementNumber, int32_t connection, const char* fileName,
                   size_t fileNameLength, textio::OpenStatus status);
// Statements 58 and 98: the open of an image on connection 27, or in its place the failure
// with the refusal of its name, before the file system sees the name.
void openImageStatement(int32_t statementNumber, const ImageFile& file, textio::OpenStatus status);
void closeStatement(int32_t statementNumber, int32_t connection);
// A look at the record a statement is about to pass over; it may end the run with a condition.
using RecordCheck = void (*)(const textio::TextUnit& unit);
// A free-format read with no items: consumes exactly one record, whatever it holds, after
// `check`, when given, has looked at it.
void skipRecordStatement(int32_t statementNumber, int32_t connection, RecordCheck check = nullptr);

}  // namespace vantor
