// The statement frame and the ways a run ends: the locus of the statement in progress, its
// outcome, raiseCondition (the single path of every condition), the three failure reports with
// their exit statuses, and the normal stop.
#pragma once

#include <cstdint>

namespace textio {

struct TextUnit;

enum class ConditionKind {
  EndOfRecord,
  EndOfFile,
  OperatingSystem,  // text defaults to strerror(errno)
  AlreadyConnected,
  WrongDirection,
  ReadPastEnd,
  ItemConversion,  // always raised with its own text
  RecordTooLongOnRead,
  RecordTooLongOnWrite,
  UnattachedUnit,
  Refused,  // the caller refuses what a statement was given; always raised with its own text
};

// 0 completed, 1 error, 2 end of file, 3 end of record.
using StatementOutcome = int;
inline constexpr StatementOutcome kOutcomeCompleted = 0;
inline constexpr StatementOutcome kOutcomeError = 1;
inline constexpr StatementOutcome kOutcomeEndOfFile = 2;
inline constexpr StatementOutcome kOutcomeEndOfRecord = 3;

inline constexpr int kExitNormal = 0;
inline constexpr int kExitSystemFailure = 1;
inline constexpr int kExitRuntimeFailure = 2;
inline constexpr int kExitInternalFailure = 3;
inline constexpr int kExitFailureDuringReport = 4;

// The statement in progress. Open, close and rewind never record a connection.
struct StatementLocus {
  const char* sourceName = nullptr;
  int32_t statementNumber = 0;
  const TextUnit* connection = nullptr;
};

// Fills the locus and resets the outcome to 0.
void beginStatement(const char* sourceName, int32_t statementNumber, bool wantsError,
                    bool wantsEndOfFile);
// Returns the outcome and clears the locus.
StatementOutcome endStatement();
// Read, write and backspace statements record their connection once they have found it.
void recordConnection(const TextUnit& unit);
// True once a condition has come back to the statement in progress (outcome not 0).
bool statementHasOutcome();

// Returns only when the statement asked for the outcome; otherwise ends the run through
// runtimeFailure. A null text means the kind's default text (strerror(errno) for
// OperatingSystem).
void raiseCondition(ConditionKind kind, const char* text = nullptr);

// The text of every systemFailure: a memory request of the layer or the tool that cannot be met.
inline constexpr char kMemoryAllocationFailed[] = "Memory allocation failed";

[[noreturn]] void runtimeFailure(const char* text);
[[noreturn]] void systemFailure(const char* text);
[[noreturn]] void internalFailure(const char* text);
[[noreturn]] void normalStop();

}  // namespace textio
