// The statement frame and the ways a run ends: the locus and outcome of the statement in
// progress, raiseCondition, the three failure reports with their location lines, and the stop.
#include "textio/failure_report.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <charconv>
#include <string>
#include <utility>

#include "textio/records/text_unit.h"
#include "textio/records/unit_buffers.h"

namespace textio {

namespace {

constexpr char kTracebackLine[] = "No traceback is available.\n";
constexpr char kRuntimeClassLabel[] = "Runtime error: ";
constexpr char kSystemClassLabel[] = "Operating system error: ";
constexpr char kInternalClassLabel[] = "Internal Error: ";

struct StatementFrame {
  StatementLocus locus;
  bool wantsError = false;
  bool wantsEndOfFile = false;
  StatementOutcome outcome = kOutcomeCompleted;
};

StatementFrame frame;

// Set by the first failure entry and never cleared: a failure while a report is being produced
// (for example while connections are closed) must not start a second report.
bool reportUnderWay = false;

// What a location line needs, copied out of the locus so that it can outlive the connections.
struct LocationLine {
  const char* sourceName = nullptr;
  int32_t statementNumber = 0;
  bool hasConnection = false;
  int32_t connectionNumber = 0;
  const char* fileName = nullptr;
  size_t fileNameLength = 0;
};

bool statementInProgress() {
  return frame.locus.sourceName != nullptr && frame.locus.statementNumber != 0;
}

const char* defaultText(ConditionKind kind) {
  switch (kind) {
    case ConditionKind::EndOfRecord:
      return "End of record";
    case ConditionKind::EndOfFile:
      return "End of file";
    case ConditionKind::OperatingSystem:
      return strerror(errno);
    case ConditionKind::AlreadyConnected:
      return "File already opened in another unit";
    case ConditionKind::WrongDirection:
      return "Incorrect ACTION specified";
    case ConditionKind::ReadPastEnd:
      return "Read past ENDFILE record";
    case ConditionKind::ItemConversion:
      return "Bad value during list input";
    case ConditionKind::RecordTooLongOnRead:
      return "Reading more data than the record size (RECL)";
    case ConditionKind::RecordTooLongOnWrite:
      return "Writing more data than the record size (RECL)";
    case ConditionKind::UnattachedUnit:
      return "Unattached unit";
    case ConditionKind::Refused:
      return "Refused";
  }
  return "Unknown condition";
}

// Each piece goes to descriptor 2 as it is produced. A write that fails leaves nothing better
// to do than go on with the report.
void putError(const char* text, size_t length) {
  writeToDescriptor(2, reinterpret_cast<const unsigned char*>(text), length);
}

void putError(const char* text) { putError(text, strlen(text)); }

void putErrorNumber(int32_t value) {
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  putError(digits, static_cast<size_t>(result.ptr - digits));
}

LocationLine noteLocation() {
  LocationLine line;
  if (!statementInProgress()) return line;
  line.sourceName = frame.locus.sourceName;
  line.statementNumber = frame.locus.statementNumber;
  if (const TextUnit* unit = frame.locus.connection) {
    line.hasConnection = true;
    line.connectionNumber = unit->number;
    line.fileName = unit->fileName.data();
    line.fileNameLength = unit->fileName.size();
  }
  return line;
}

// The named, numbered or bare form, or nothing outside a statement; then the traceback line,
// which every report carries.
void putLocationLines(const LocationLine& line) {
  if (line.sourceName != nullptr) {
    putError("At line ");
    putErrorNumber(line.statementNumber);
    putError(" of file ");
    putError(line.sourceName);
    if (line.hasConnection) {
      putError(" (Unit ");
      putErrorNumber(line.connectionNumber);
      if (line.fileNameLength > 0) {
        putError(" \"");
        putError(line.fileName, line.fileNameLength);
        putError("\")");
      } else {
        putError(")");
      }
    }
    putError("\n");
  }
  putError(kTracebackLine);
}

void putClassLine(const char* label, const char* text) {
  putError(label);
  putError(text);
  putError("\n");
}

void enterReport() {
  if (reportUnderWay) _exit(kExitFailureDuringReport);
  reportUnderWay = true;
}

}  // namespace

void beginStatement(const char* sourceName, int32_t statementNumber, bool wantsError,
                    bool wantsEndOfFile) {
  frame.locus = StatementLocus{sourceName, statementNumber, nullptr};
  frame.wantsError = wantsError;
  frame.wantsEndOfFile = wantsEndOfFile;
  frame.outcome = kOutcomeCompleted;
}

StatementOutcome endStatement() {
  StatementOutcome outcome = frame.outcome;
  frame = StatementFrame{};
  return outcome;
}

void recordConnection(const TextUnit& unit) { frame.locus.connection = &unit; }

bool statementHasOutcome() { return frame.outcome != kOutcomeCompleted; }

void raiseCondition(ConditionKind kind, const char* text) {
  if (statementInProgress()) {
    // No statement of this system asks for the end-of-record outcome.
    if (kind == ConditionKind::EndOfRecord) {
      frame.outcome = kOutcomeEndOfRecord;
    } else if (kind == ConditionKind::EndOfFile) {
      frame.outcome = kOutcomeEndOfFile;
      if (frame.wantsEndOfFile) return;
    } else {
      frame.outcome = kOutcomeError;
    }
    if (frame.wantsError) return;
  }
  runtimeFailure(text != nullptr ? text : defaultText(kind));
}

void runtimeFailure(const char* text) {
  enterReport();
  putLocationLines(noteLocation());
  closeAllConnections();
  putClassLine(kRuntimeClassLabel, text);
  _exit(kExitRuntimeFailure);
}

void systemFailure(const char* text) {
  enterReport();
  LocationLine line = noteLocation();
  // Closing destroys the connection the locus names. Memory is exhausted, so its name is moved
  // out of it rather than copied; the unit needs it no more.
  static std::string noted;
  if (frame.locus.connection != nullptr) {
    noted = std::move(const_cast<TextUnit*>(frame.locus.connection)->fileName);
    line.fileName = noted.data();
  }
  closeAllConnections();  // leaves errno as the failed request set it, unless a close fails
  int errorNumber = errno;
  putLocationLines(line);
  putClassLine(kSystemClassLabel, strerror(errorNumber));
  putError(text);
  putError("\n");
  _exit(kExitSystemFailure);
}

void internalFailure(const char* text) {
  enterReport();
  putLocationLines(noteLocation());
  putClassLine(kInternalClassLabel, text);
  _exit(kExitInternalFailure);
}

void normalStop() {
  closeAllConnections();
  _exit(kExitNormal);
}

}  // namespace textio
