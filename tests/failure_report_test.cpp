// The statement frame and the ways a run ends: which conditions come back to their statement,
// the location lines of a report, the order of report and held console output, and the exit
// statuses 0 to 4.
#include "textio/failure_report.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "gtest/gtest.h"
#include "tests/child_process.h"
#include "textio/records/text_unit.h"
#include "tool/mirror_tool.h"

namespace {

using namespace textio;

// The source file name that each location line names.
constexpr char kSource[] = "vantor16bit";
// Every report carries this line, after the location line when there is one.
constexpr char kTraceback[] = "No traceback is available.\n";

// Appends blanks up to length; the callers pass 60 more than the name's size, giving a name with
// 60 trailing blanks.
std::string paddedName(const std::string& name, size_t length) {
  return name + std::string(length - name.size(), ' ');
}

// Writes one record to the default unit by reserving room, copying the text and finishing the
// record; the tests below show it held until a stop or a report.
void writeConsoleRecord(const std::string& text) {
  TextUnit* console = startWrite(kDefaultUnit);
  memcpy(reserveInRecord(*console, text.size()), text.data(), text.size());
  finishWrite(*console);
}

struct ConditionCase {
  bool wantsError;
  bool wantsEndOfFile;
  ConditionKind kind;
  int expectedOutcome;  // -1: the run ends
};

TEST(ConditionOutcomes, ComeBackOnlyWhenAsked) {
  const ConditionCase cases[] = {
      {true, true, ConditionKind::EndOfFile, kOutcomeEndOfFile},
      {true, true, ConditionKind::ItemConversion, kOutcomeError},
      {true, true, ConditionKind::OperatingSystem, kOutcomeError},
      {false, true, ConditionKind::EndOfFile, kOutcomeEndOfFile},
      // Asking for errors only still brings the end of file back, as outcome 2.
      {true, false, ConditionKind::EndOfFile, kOutcomeEndOfFile},
      {true, false, ConditionKind::ReadPastEnd, kOutcomeError},
      {true, false, ConditionKind::EndOfRecord, kOutcomeEndOfRecord},
      {false, true, ConditionKind::ItemConversion, -1},
      {false, false, ConditionKind::EndOfFile, -1},
      {false, false, ConditionKind::AlreadyConnected, -1},
  };
  for (const ConditionCase& c : cases) {
    // Each case runs in a child, since a condition the statement did not ask for ends the process.
    ChildRun run = runInChild([&] {
      beginStatement(kSource, 69, c.wantsError, c.wantsEndOfFile);
      raiseCondition(c.kind, "the text");
      bool hasOutcome = statementHasOutcome();
      int outcome = endStatement();
      // Adding 10 keeps a returned outcome apart from the exit statuses 0 to 4 of a run that
      // ended; kBodyReturned marks a statement that reports no outcome.
      _exit(hasOutcome ? 10 + outcome : kBodyReturned);
    });
    // A case with -1 expects the run-time failure status instead.
    int expected = c.expectedOutcome < 0 ? kExitRuntimeFailure : 10 + c.expectedOutcome;
    EXPECT_EQ(run.status, expected)
        << static_cast<int>(c.kind) << " " << c.wantsError << " " << c.wantsEndOfFile;
  }
}

TEST(ConditionOutcomes, LaterConditionOverwritesAndEndClears) {
  ChildRun run = runInChild([] {
    // The item conversion raised second replaces the end of file, so the first statement ends with
    // the error outcome, and the next, raising nothing, ends completed.
    beginStatement(kSource, 69, true, true);
    raiseCondition(ConditionKind::EndOfFile);
    raiseCondition(ConditionKind::ItemConversion, "Bad real number in item 1 of list input");
    int first = endStatement();
    beginStatement(kSource, 70, true, true);
    int second = endStatement();
    // Both outcomes are packed into one status as first * 10 + second.
    _exit(first * 10 + second);
  });
  EXPECT_EQ(run.status, kOutcomeError * 10 + kOutcomeCompleted);
}

struct DefaultTextCase {
  ConditionKind kind;
  const char* text;
};

TEST(ConditionOutcomes, DefaultTexts) {
  const DefaultTextCase cases[] = {
      {ConditionKind::EndOfFile, "End of file"},
      {ConditionKind::AlreadyConnected, "File already opened in another unit"},
      {ConditionKind::ReadPastEnd, "Read past ENDFILE record"},
      {ConditionKind::RecordTooLongOnRead, "Reading more data than the record size (RECL)"},
      {ConditionKind::RecordTooLongOnWrite, "Writing more data than the record size (RECL)"},
      {ConditionKind::UnattachedUnit, "Unattached unit"},
      {ConditionKind::OperatingSystem, "No space left on device"},
  };
  for (const DefaultTextCase& c : cases) {
    ChildRun run = runInChild([&] {
      // Neither errors nor end of file is asked for, so each condition ends the run with a report
      // that uses the kind's default text.
      beginStatement(kSource, 7, false, false);
      // Only the operating-system kind takes its text from errno, here ENOSPC; the other expected
      // texts do not depend on it.
      errno = ENOSPC;
      raiseCondition(c.kind);
    });
    EXPECT_EQ(run.status, kExitRuntimeFailure);
    EXPECT_EQ(run.err, std::string("At line 7 of file vantor16bit\n") + kTraceback +
                           "Runtime error: " + c.text + "\n");
  }
}

class LocationLines : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(LocationLines, NamedFormKeepsTheBlankPadding) {
  std::string image = dir.file("in.pgm");
  writeFile(image, "P2\n");
  // The run reaching statement 77 shows that the padded name still opens the file, while the
  // location line quotes it with all its blanks.
  std::string name = paddedName(image, 60 + image.size());
  ChildRun run = runInChild([&] {
    beginStatement(kSource, 58, false, false);
    openConnection(27, name.data(), name.size(), OpenStatus::Old);
    endStatement();
    beginStatement(kSource, 77, false, false);
    startRead(27);
    runtimeFailure("Bad integer for item 1 in list input");
  });
  EXPECT_EQ(run.status, kExitRuntimeFailure);
  EXPECT_EQ(run.err, "At line 77 of file vantor16bit (Unit 27 \"" + name + "\")\n" + kTraceback +
                         "Runtime error: Bad integer for item 1 in list input\n");
}

TEST_F(LocationLines, NumberedFormForTheConsole) {
  ChildRun run = runInChild([] {
    beginStatement(kSource, 99, false, false);
    // A unit connected without a name, like the console, appears by number alone.
    startWrite(kDefaultUnit);
    runtimeFailure("No space left on device");
  });
  EXPECT_EQ(run.err, std::string("At line 99 of file vantor16bit (Unit 6)\n") + kTraceback +
                         "Runtime error: No space left on device\n");
}

TEST_F(LocationLines, BareFormForOpenCloseAndRewind) {
  std::string missing = dir.file("vantor.par");
  ChildRun run = runInChild([&] {
    beginStatement(kSource, 48, false, false);
    // A failure inside the open itself names no unit; the text comes from the missing file.
    openConnection(1, missing.data(), missing.size(), OpenStatus::Old);
  });
  EXPECT_EQ(run.status, kExitRuntimeFailure);
  EXPECT_EQ(run.err, std::string("At line 48 of file vantor16bit\n") + kTraceback +
                         "Runtime error: No such file or directory\n");
}

TEST_F(LocationLines, NoStatementNoLocationLine) {
  ChildRun run = runInChild([] {
    beginStatement(kSource, 48, false, false);
    // Once the statement has ended there is no location, so the report starts at the traceback
    // line.
    endStatement();
    runtimeFailure("late");
  });
  EXPECT_EQ(run.err, std::string(kTraceback) + "Runtime error: late\n");
}

TEST(ExitStatuses, NormalStopPrintsNothingAndWritesHeldConsoleOutput) {
  ChildRun run = runInChild([] {
    beginStatement(kSource, 87, false, false);
    writeConsoleRecord(" Reading data...");
    endStatement();
    // Held console output is written to standard output with its line end, and nothing goes to
    // standard error.
    normalStop();
  });
  EXPECT_EQ(run.status, kExitNormal);
  EXPECT_EQ(run.out, " Reading data...\n");
  EXPECT_EQ(run.err, "");
}

TEST(ExitStatuses, NormalStopIgnoresOutputThatCannotBeWritten) {
  ChildRun run = runInChild([] {
    int full = open("/dev/full", O_WRONLY);
    // Without /dev/full the child exits with kBodyReturned, which the status check does not
    // accept.
    if (full < 0) _exit(kBodyReturned);
    dup2(full, 1);
    closeAllConnections();
    beginStatement(kSource, 99, false, false);
    // The held record meets a device with no space, yet the stop still ends with status 0 and no
    // report.
    writeConsoleRecord("lost");
    endStatement();
    normalStop();
  });
  EXPECT_EQ(run.status, kExitNormal);
  EXPECT_EQ(run.err, "");
}

// Held console output reaches standard output between the traceback line and the class line
// of a run-time report, and before every line of an operating-system report.
TEST(ExitStatuses, RuntimeFailureWritesHeldOutputBetweenItsLines) {
  ChildRun run = runInChild(
      [] {
        beginStatement(kSource, 87, false, false);
        writeConsoleRecord(" Reading data...");
        endStatement();
        beginStatement(kSource, 88, false, false);
        runtimeFailure("Bad real number in item 5 of list input");
      },
      Streams::Shared);
  EXPECT_EQ(run.status, kExitRuntimeFailure);
  EXPECT_EQ(run.out, std::string("At line 88 of file vantor16bit\n") + kTraceback +
                         " Reading data...\nRuntime error: Bad real number in item 5 of list "
                         "input\n");
}

TEST(ExitStatuses, SystemFailureClosesBeforeItPrintsAndKeepsTheErrorNumber) {
  TempDir dir;
  std::string image = dir.file("out.pgm");
  std::string name = paddedName(image, 60 + image.size());
  ChildRun run = runInChild(
      [&] {
        beginStatement(kSource, 87, false, false);
        writeConsoleRecord(" Reading data...");
        endStatement();
        beginStatement(kSource, 98, false, false);
        openConnection(27, name.data(), name.size(), OpenStatus::Unknown);
        endStatement();
        beginStatement(kSource, 101, false, false);
        TextUnit* unit = startWrite(27);
        memcpy(reserveInRecord(*unit, 2), "P2", 2);
        // errno is set just before the call, so the report's operating-system line reads its text
        // from it.
        errno = ENOMEM;
        systemFailure("Memory allocation failed");
      },
      Streams::Shared);
  EXPECT_EQ(run.status, kExitSystemFailure);
  // The location line names unit 27 with its padded name because the current statement is writing
  // to it.
  EXPECT_EQ(run.out, " Reading data...\nAt line 101 of file vantor16bit (Unit 27 \"" + name +
                         "\")\n" + kTraceback +
                         "Operating system error: Cannot allocate memory\n"
                         "Memory allocation failed\n");
}

TEST(ExitStatuses, InternalFailureLosesHeldOutput) {
  ChildRun run = runInChild([] {
    beginStatement(kSource, 99, false, false);
    writeConsoleRecord("held");
    // The held record never reaches standard output, while the location line still names the
    // console unit that statement 99 wrote to.
    internalFailure("record bookkeeping");
  });
  EXPECT_EQ(run.status, kExitInternalFailure);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, std::string("At line 99 of file vantor16bit (Unit 6)\n") + kTraceback +
                         "Internal Error: record bookkeeping\n");
}

// A failure while connections are closed for a report: the console's held output meets a pipe
// nobody reads, and the signal that follows raises a second failure.
TEST(ExitStatuses, FailureDuringReportEndsWithStatusFourSilently) {
  ChildRun run = runInChild([] {
    int ends[2];
    // Standard output becomes a pipe whose read end is closed, so writing the held output raises
    // SIGPIPE.
    if (pipe(ends) != 0) _exit(kBodyReturned);
    dup2(ends[1], 1);
    close(ends[0]);
    close(ends[1]);
    closeAllConnections();
    // The handler's internal failure is the second failure; the expected status and a standard
    // error holding only the location and traceback lines show the report stopping there.
    signal(SIGPIPE, [](int) { internalFailure("second failure"); });
    beginStatement(kSource, 99, false, false);
    writeConsoleRecord("held");
    endStatement();
    beginStatement(kSource, 100, false, false);
    runtimeFailure("first failure");
  });
  EXPECT_EQ(run.status, kExitFailureDuringReport);
  EXPECT_EQ(run.err, std::string("At line 100 of file vantor16bit\n") + kTraceback);
}

#if defined(__SANITIZE_ADDRESS__)
// Set under GCC's address-sanitizer macro or Clang's feature test.
#define VANTOR_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOR_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

TEST(MemoryFailure, GridThatCannotBeObtainedGivesThreeLines) {
#ifdef VANTOR_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  ChildRun run = runInChild([] {
    // Well below the grid's 19,360,000 bytes beyond what the process already maps.
    rlimit limit;
    // Reading the current limits first keeps the hard limit unchanged when only the soft one is
    // lowered.
    getrlimit(RLIMIT_AS, &limit);
    FILE* maps = fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    // The first field of statm is the process's total size in pages.
    if (maps == nullptr || fscanf(maps, "%lu", &pages) != 1) _exit(kBodyReturned);
    fclose(maps);
    // The soft limit becomes the current size plus 8 MiB (8,388,608 bytes), too little for the
    // grid.
    limit.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (8 << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(kBodyReturned);
    // The grid request must end the run itself; returning here gives kBodyReturned.
    vantor::obtainPixelGrid();
    _exit(kBodyReturned);
  });
  EXPECT_EQ(run.status, kExitSystemFailure);
  // No statement was begun, so there is no location line, and nothing goes to standard output.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, std::string(kTraceback) +
                         "Operating system error: Cannot allocate memory\n"
                         "Memory allocation failed\n");
#endif
}

TEST(MemoryFailure, GridIsZeroFilled) {
  vantor::PixelGrid grid = vantor::obtainPixelGrid();
  // The first and last of the kGridSide * kGridSide samples are checked for zero.
  ASSERT_NE(grid.samples, nullptr);
  EXPECT_EQ(grid.samples[0], 0.0f);
  EXPECT_EQ(grid.samples[vantor::kGridSide * vantor::kGridSide - 1], 0.0f);
  // The grid is released through block, not through samples.
  free(grid.block);
}

}  // namespace
