// Connections and records: how files are cut into records, the marks nextChar delivers, the
// end states, rewind and backspace, the cut after the first write, when held output reaches the
// operating system, and the conditions of opening, reading and writing.
#include "textio/records/text_unit.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tests/child_process.h"
#include "tests/temp_dir.h"
#include "textio/failure_report.h"
#include "textio/records/unit_buffers.h"

namespace {

using namespace textio;

constexpr char kSource[] = "vantor16bit";
constexpr char kTraceback[] = "No traceback is available.\n";
constexpr int32_t kUnit = 27;

void openUnit(int32_t number, const std::string& name, OpenStatus status = OpenStatus::Old) {
  beginStatement(kSource, 58, true, true);
  openConnection(number, name.data(), name.size(), status);
  ASSERT_EQ(endStatement(), kOutcomeCompleted) << name;
}

void closeUnit(int32_t number) {
  beginStatement(kSource, 89, false, false);
  closeConnection(number);
  endStatement();
}

// One read statement that takes the whole record: its characters, then '|' for the
// end-of-record mark or '$' for the end-of-file mark; "!" when the statement ended with the
// end-of-file outcome before delivering anything.
std::string readRecordStatement(int32_t number) {
  beginStatement(kSource, 69, true, true);
  TextUnit* unit = startRead(number);
  std::string taken;
  if (!statementHasOutcome()) {
    for (;;) {
      int c = nextChar(*unit);
      if (c == kEndOfRecordMark) {
        taken += '|';
        break;
      }
      if (c == kEndOfFileMark) {
        taken += '$';
        break;
      }
      taken += static_cast<char>(c);
    }
  }
  finishRead(unit, false);
  return endStatement() == kOutcomeEndOfFile && taken.empty() ? "!" : taken;
}

// Every read statement up to the one that meets the end of the file.
std::vector<std::string> readAllRecords(const std::string& path) {
  openUnit(kUnit, path);
  std::vector<std::string> records;
  do {
    records.push_back(readRecordStatement(kUnit));
  } while (records.back() != "!" && records.size() < 100);
  closeUnit(kUnit);
  return records;
}

// A read statement with no items: it consumes one record; returns its outcome.
int skipRecordStatement(int32_t number) {
  beginStatement(kSource, 67, true, true);
  TextUnit* unit = startRead(number);
  finishRead(unit, true);
  return endStatement();
}

void writeRecordStatement(int32_t number, const std::string& text, int32_t statement = 100) {
  beginStatement(kSource, statement, false, false);
  TextUnit* unit = startWrite(number);
  memcpy(reserveInRecord(*unit, text.size()), text.data(), text.size());
  finishWrite(*unit);
  endStatement();
}

class TextUnitTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = dir.file("data.txt");
};

struct RecordCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> statements;
};

class Records : public TextUnitTest {};

TEST_F(Records, LineEndsAndOddBytes) {
  const RecordCase cases[] = {
      {"line feeds", "ab\ncd\n", {"ab|", "cd|", "$", "!"}},
      {"no final line feed", "ab\ncd", {"ab|", "cd$", "!"}},
      {"empty file", "", {"$", "!"}},
      {"blank records", "\n\n", {"|", "|", "$", "!"}},
      {"carriage return line feed", "ab\r\ncd\r\n", {"ab|", "cd|", "$", "!"}},
      {"lone carriage return", "a\rb\n\r\r\n", {"a\rb|", "\r|", "$", "!"}},
      {"carriage return at the end", "ab\r", {"ab\r$", "!"}},
      {"byte 255 and NUL", std::string("\xff\0z\n", 4), {std::string("\xff\0z|", 4), "$", "!"}},
  };
  for (const RecordCase& c : cases) {
    writeFile(path, c.bytes);
    EXPECT_EQ(readAllRecords(path), c.statements) << c.name;
  }
}

TEST_F(Records, LongRecordsAcrossBlocks) {
  // Records longer than the record buffer's first size and than the block, and a carriage
  // return that ends one block with its line feed at the start of the next.
  std::string longRecord(40000, 'x');
  for (size_t i = 0; i < longRecord.size(); i += 7) longRecord[i] = static_cast<char>('a' + i % 26);
  std::string first(16383 - 1, 'p');
  writeFile(path, first + "\r\n" + longRecord + "\n" + longRecord);
  EXPECT_EQ(readAllRecords(path),
            (std::vector<std::string>{first + "|", longRecord + "|", longRecord + "$", "!"}));
}

TEST_F(Records, RecordsAcrossTheReadAhead) {
  // A record whose line feed is the read-ahead's last byte, records that straddle its end after
  // it has moved along, with carriage returns, and records longer than the whole read-ahead, the
  // last without a line feed. The file position stays with the records taken, not with the bytes
  // read ahead.
  std::string file;
  std::vector<std::string> expected;
  std::vector<size_t> ends;
  auto add = [&](const std::string& record, const char* end) {
    file += record + end;
    expected.push_back(record + (*end ? "|" : "$"));
    ends.push_back(file.size());
  };
  add(std::string(kReadAheadBytes - 1, 'p'), "\n");
  while (file.size() < 3 * kReadAheadBytes) {
    add(std::string(file.size() % 997, static_cast<char>('a' + file.size() % 26)), "\r\n");
  }
  std::string longRecord(2 * kReadAheadBytes + 123, 'x');
  for (size_t i = 0; i < longRecord.size(); i += 7) longRecord[i] = static_cast<char>('a' + i % 26);
  add(longRecord, "\n");
  add(longRecord, "");
  expected.push_back("!");
  writeFile(path, file);
  openUnit(kUnit, path);
  std::vector<std::string> records;
  do {
    records.push_back(readRecordStatement(kUnit));
    if (records.size() < expected.size()) {
      ASSERT_EQ(findConnection(kUnit)->filePosition,
                static_cast<int64_t>(ends[records.size() - 1]));
    }
  } while (records.back() != "!" && records.size() < expected.size());
  closeUnit(kUnit);
  EXPECT_EQ(records, expected);
}

// A pipe gives the records in pieces, as its writer passes them on.
TEST_F(Records, RecordsFromAPipeArriveInPieces) {
  std::string fifo = dir.file("pipe.txt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string file;
  std::vector<std::string> expected;
  for (int i = 0; i < 400; ++i) {
    std::string record(static_cast<size_t>(i * 37 % 1500), static_cast<char>('a' + i % 26));
    file += record + "\n";
    expected.push_back(record + "|");
  }
  std::thread writer([&fifo, &file] {
    int fd = open(fifo.c_str(), O_WRONLY);
    for (size_t at = 0; at < file.size(); at += 777) {
      (void)!write(fd, file.data() + at, std::min<size_t>(777, file.size() - at));
      usleep(100);
    }
    close(fd);
  });
  // Opened for reading and writing, so the pipe never ends: the test reads its records only.
  openUnit(kUnit, fifo);
  std::vector<std::string> records;
  for (size_t i = 0; i < expected.size(); ++i) records.push_back(readRecordStatement(kUnit));
  writer.join();
  closeUnit(kUnit);
  EXPECT_EQ(records, expected);
}

TEST_F(Records, EndOfFileMarksKeepComingAfterTheCondition) {
  writeFile(path, "ab");
  openUnit(kUnit, path);
  beginStatement(kSource, 69, true, true);
  TextUnit* unit = startRead(kUnit);
  std::string taken;
  for (int i = 0; i < 5; ++i) taken += std::to_string(nextChar(*unit)) + " ";
  EXPECT_EQ(taken, "97 98 -1 -1 -1 ");
  EXPECT_EQ(endStatement(), kOutcomeEndOfFile);
  EXPECT_EQ(unit->endState, EndState::AtEnd);
  closeUnit(kUnit);
}

TEST_F(Records, ReaderContinuesOnTheNextRecord) {
  writeFile(path, "a\nb\n");
  openUnit(kUnit, path);
  beginStatement(kSource, 69, true, true);
  TextUnit* unit = startRead(kUnit);
  std::string taken;
  for (int i = 0; i < 5; ++i) taken += std::to_string(nextChar(*unit)) + " ";
  EXPECT_EQ(taken, "97 10 98 10 -1 ");
  EXPECT_EQ(endStatement(), kOutcomeCompleted);
  closeUnit(kUnit);
}

class EndStates : public TextUnitTest {};

TEST_F(EndStates, ReadWithNoItemsConsumesOneRecord) {
  writeFile(path, "one\n\nthree");
  openUnit(kUnit, path);
  EXPECT_EQ(skipRecordStatement(kUnit), kOutcomeCompleted);
  EXPECT_EQ(skipRecordStatement(kUnit), kOutcomeCompleted);
  // The last line has no line feed: the file-ended flag is set, so the skip meets the end.
  EXPECT_EQ(skipRecordStatement(kUnit), kOutcomeEndOfFile);
  EXPECT_EQ(findConnection(kUnit)->endState, EndState::PastEnd);
  closeUnit(kUnit);
}

TEST_F(EndStates, ItemTransferAtAndPastTheEnd) {
  writeFile(path, "");
  openUnit(kUnit, path);
  beginStatement(kSource, 69, true, true);
  rewindConnection(kUnit);  // an empty file is at its end after a rewind
  TextUnit* unit = startRead(kUnit);
  EXPECT_EQ(unit->endState, EndState::AtEnd);
  EXPECT_EQ(nextChar(*unit), kEndOfFileMark);
  EXPECT_FALSE(beginItemTransfer(*unit));
  EXPECT_EQ(endStatement(), kOutcomeEndOfFile);
  EXPECT_EQ(unit->endState, EndState::PastEnd);

  ChildRun run = runInChild([&] {
    openUnit(kUnit, path);
    rewindConnection(kUnit);
    beginStatement(kSource, 86, false, false);
    TextUnit* again = startRead(kUnit);
    again->endState = EndState::PastEnd;
    beginItemTransfer(*again);
  });
  EXPECT_EQ(run.err, "At line 86 of file vantor16bit (Unit 27 \"" + path + "\")\n" + kTraceback +
                         "Runtime error: Read past ENDFILE record\n");
  closeUnit(kUnit);
}

class Positioning : public TextUnitTest {};

TEST_F(Positioning, BackspaceReturnsToTheRecordJustRead) {
  writeFile(path, "first\nsecond\nlast");
  openUnit(kUnit, path);
  beginStatement(kSource, 76, false, false);
  backspaceConnection(kUnit);  // at position 0: nothing moves
  endStatement();
  EXPECT_EQ(readRecordStatement(kUnit), "first|");
  backspaceConnection(kUnit);
  EXPECT_EQ(findConnection(kUnit)->filePosition, 0);
  EXPECT_EQ(readRecordStatement(kUnit), "first|");
  EXPECT_EQ(readRecordStatement(kUnit), "second|");
  EXPECT_EQ(readRecordStatement(kUnit), "last$");
  backspaceConnection(kUnit);  // a final line without a line feed
  EXPECT_EQ(readRecordStatement(kUnit), "last$");
  EXPECT_EQ(readRecordStatement(kUnit), "!");
  closeUnit(kUnit);
}

TEST_F(Positioning, BackspaceFromPastTheEndOnlyLeavesIt) {
  writeFile(path, "a\nb\n");
  openUnit(kUnit, path);
  EXPECT_EQ(skipRecordStatement(kUnit), kOutcomeCompleted);
  EXPECT_EQ(skipRecordStatement(kUnit), kOutcomeCompleted);
  EXPECT_EQ(skipRecordStatement(kUnit), kOutcomeEndOfFile);
  TextUnit* unit = findConnection(kUnit);
  int64_t position = unit->filePosition;
  backspaceConnection(kUnit);
  EXPECT_EQ(unit->endState, EndState::AtEnd);
  EXPECT_EQ(unit->filePosition, position);
  closeUnit(kUnit);
}

TEST_F(Positioning, BackspaceSearchesBackThroughSeveralBlocks) {
  std::string longRecord(10000, 'z');
  writeFile(path, "head\n" + longRecord + "\ntail\n");
  openUnit(kUnit, path);
  EXPECT_EQ(readRecordStatement(kUnit), "head|");
  EXPECT_EQ(readRecordStatement(kUnit), longRecord + "|");
  backspaceConnection(kUnit);
  EXPECT_EQ(findConnection(kUnit)->filePosition, 5);
  EXPECT_EQ(readRecordStatement(kUnit), longRecord + "|");
  closeUnit(kUnit);

  writeFile(path, longRecord + "\n");
  openUnit(kUnit, path);
  EXPECT_EQ(readRecordStatement(kUnit), longRecord + "|");
  backspaceConnection(kUnit);
  EXPECT_EQ(findConnection(kUnit)->filePosition, 0);
  closeUnit(kUnit);
}

TEST_F(Positioning, RewindStartsAgainAndClearsTheEnd) {
  writeFile(path, "a\nb");
  openUnit(kUnit, path);
  EXPECT_EQ(readRecordStatement(kUnit), "a|");
  EXPECT_EQ(readRecordStatement(kUnit), "b$");
  EXPECT_EQ(readRecordStatement(kUnit), "!");
  beginStatement(kSource, 81, false, false);
  rewindConnection(kUnit);
  rewindConnection(99);  // not connected: nothing happens
  endStatement();
  EXPECT_EQ(readRecordStatement(kUnit), "a|");
  closeUnit(kUnit);
}

TEST_F(Positioning, BackspaceOfAnUnconnectedNumber) {
  ChildRun run = runInChild([] {
    beginStatement(kSource, 76, false, false);
    backspaceConnection(42);
  });
  EXPECT_EQ(run.status, kExitRuntimeFailure);
  EXPECT_EQ(run.err, std::string("At line 76 of file vantor16bit\n") + kTraceback +
                         "Runtime error: Unattached unit\n");
}

class Cutting : public TextUnitTest {};

TEST_F(Cutting, FirstWriteCutsALongerFile) {
  writeFile(path, "old contents that are longer\nand more\n");
  openUnit(kUnit, path, OpenStatus::Unknown);
  EXPECT_EQ(readFile(path), "old contents that are longer\nand more\n");  // kept at open
  writeRecordStatement(kUnit, "P2");
  EXPECT_EQ(readFile(path), "P2\n");  // cut at the end of the first write statement
  writeRecordStatement(kUnit, "# pixsiz");
  closeUnit(kUnit);
  EXPECT_EQ(readFile(path), "P2\n# pixsiz\n");
}

TEST_F(Cutting, OpenWithoutWriteLeavesTheFile) {
  writeFile(path, "unchanged\n");
  openUnit(kUnit, path, OpenStatus::Unknown);
  closeUnit(kUnit);
  EXPECT_EQ(readFile(path), "unchanged\n");
}

TEST_F(Cutting, WriteAfterReadStartsAtTheRecordReached) {
  writeFile(path, "aa\nbb\ncc\n");
  openUnit(kUnit, path, OpenStatus::Unknown);
  EXPECT_EQ(readRecordStatement(kUnit), "aa|");  // the block has read ahead to the end
  writeRecordStatement(kUnit, "X");
  closeUnit(kUnit);
  EXPECT_EQ(readFile(path), "aa\nX\n");
}

TEST_F(Cutting, WriteAfterRewindAndBackspaceCuts) {
  writeFile(path, "aa\nbb\ncc\n");
  openUnit(kUnit, path, OpenStatus::Unknown);
  EXPECT_EQ(readRecordStatement(kUnit), "aa|");
  EXPECT_EQ(readRecordStatement(kUnit), "bb|");
  backspaceConnection(kUnit);
  writeRecordStatement(kUnit, "B");
  EXPECT_EQ(readFile(path), "aa\nB\n");
  rewindConnection(kUnit);
  EXPECT_EQ(readRecordStatement(kUnit), "aa|");
  EXPECT_EQ(readRecordStatement(kUnit), "B|");
  rewindConnection(kUnit);
  writeRecordStatement(kUnit, "new");
  closeUnit(kUnit);
  EXPECT_EQ(readFile(path), "new\n");
}

class HeldOutput : public TextUnitTest {};

TEST_F(HeldOutput, ReachesTheFileWhenTheBlockIsFull) {
  openUnit(kUnit, path, OpenStatus::Unknown);
  std::string record(99, 'r');  // 100 bytes with its line feed
  writeRecordStatement(kUnit, record);
  EXPECT_EQ(fileSize(path), 100);  // the first record cuts, so it goes out at once
  const long long kRecordsPerBlock = 16384 / 100;
  for (long long i = 0; i < kRecordsPerBlock; ++i) writeRecordStatement(kUnit, record);
  EXPECT_EQ(fileSize(path), 100);
  writeRecordStatement(kUnit, record);  // does not fit: the block goes out first
  EXPECT_EQ(fileSize(path), 100 + kRecordsPerBlock * 100);
  std::string large(20000, 'L');  // larger than the block: passed on at once
  writeRecordStatement(kUnit, large);
  EXPECT_EQ(fileSize(path), 100 + (kRecordsPerBlock + 1) * 100 + 20001);
  writeRecordStatement(kUnit, "tail");
  rewindConnection(kUnit);  // held output goes out before the position changes
  EXPECT_EQ(fileSize(path), 100 + (kRecordsPerBlock + 1) * 100 + 20001 + 5);
  closeUnit(kUnit);
}

TEST_F(HeldOutput, BackspaceAndCloseWriteItOut) {
  openUnit(kUnit, path, OpenStatus::Unknown);
  writeRecordStatement(kUnit, "one");
  writeRecordStatement(kUnit, "two");
  EXPECT_EQ(readFile(path), "one\n");
  backspaceConnection(kUnit);
  EXPECT_EQ(readFile(path), "one\ntwo\n");
  EXPECT_EQ(readRecordStatement(kUnit), "two|");
  writeRecordStatement(kUnit, "three");
  writeRecordStatement(kUnit, "four");
  EXPECT_EQ(readFile(path), "one\ntwo\nthree\n");
  closeUnit(kUnit);
  EXPECT_EQ(readFile(path), "one\ntwo\nthree\nfour\n");
}

TEST(ConsoleOutput, PipeHoldsUntilTheStopTerminalGetsEachRecord) {
  // Standard output a pipe: nothing arrives before the stop.
  ChildRun piped = runInChild([] {
    int ends[2];
    if (pipe(ends) != 0) _exit(kBodyReturned);
    dup2(ends[1], 1);
    close(ends[1]);
    closeAllConnections();
    writeRecordStatement(kDefaultUnit, " Reading data...");
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    char bytes[64];
    ssize_t early = read(ends[0], bytes, sizeof bytes);
    closeAllConnections();
    ssize_t late = read(ends[0], bytes, sizeof bytes);
    _exit(early < 0 && late == 17 ? 0 : 1);
  });
  EXPECT_EQ(piped.status, 0);

  // Standard output a terminal: each record is passed on when its write statement ends.
  ChildRun terminal = runInChild([] {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(kBodyReturned);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) _exit(kBodyReturned);
    dup2(slave, 1);
    closeAllConnections();
    writeRecordStatement(kDefaultUnit, " Reading data...");
    // The terminal passes the bytes to its other side a moment later, not within the write;
    // they must come without any further output of the run.
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 10'000) != 1) _exit(1);
    char bytes[64];
    ssize_t early = read(master, bytes, sizeof bytes);
    _exit(early >= 17 && memcmp(bytes, " Reading data...", 16) == 0 ? 0 : 1);
  });
  if (terminal.status == kBodyReturned) GTEST_SKIP() << "no pseudo-terminal available";
  EXPECT_EQ(terminal.status, 0);
}

TEST_F(HeldOutput, FullDiskFailsTheStatementThatPassesItOn) {
  // /dev/full refuses every write: the first record must go out at once for the cut.
  ChildRun full = runInChild([] {
    std::string name = "/dev/full";
    openUnit(kUnit, name, OpenStatus::Unknown);
    writeRecordStatement(kUnit, "P2", 100);
  });
  EXPECT_EQ(full.status, kExitRuntimeFailure);
  EXPECT_EQ(full.err, std::string("At line 100 of file vantor16bit (Unit 27 \"/dev/full\")\n") +
                          kTraceback + "Runtime error: No space left on device\n");

  // A file size limit: the held block goes out, and fails, in the statement whose record
  // does not fit; what was written before stays.
  constexpr long long kLimit = 20000;
  ChildRun limited = runInChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{kLimit, kLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(kBodyReturned);
    openUnit(kUnit, path, OpenStatus::Unknown);
    std::string record(99, 'r');
    for (int32_t statement = 1; statement < 1000; ++statement) {
      writeRecordStatement(kUnit, record, statement);
    }
  });
  // Statement 1 goes out alone; 163 records fill a block, so 165 and 328 pass blocks on.
  EXPECT_EQ(limited.status, kExitRuntimeFailure);
  EXPECT_EQ(limited.err, "At line 328 of file vantor16bit (Unit 27 \"" + path + "\")\n" +
                             kTraceback + "Runtime error: File too large\n");
  EXPECT_EQ(fileSize(path), kLimit);
}

class RecordWriting : public TextUnitTest {};

TEST_F(RecordWriting, SkippedColumnsHoldBlanks) {
  openUnit(kUnit, path, OpenStatus::Unknown);
  beginStatement(kSource, 102, false, false);
  TextUnit* unit = startWrite(kUnit);
  memcpy(reserveInRecord(*unit, 2), "ab", 2);
  unit->position = 5;
  memcpy(reserveInRecord(*unit, 1), "c", 1);
  unit->position = 1;
  memcpy(reserveInRecord(*unit, 1), "B", 1);
  finishWrite(*unit);
  endStatement();
  closeUnit(kUnit);
  EXPECT_EQ(readFile(path), "aB   c\n");
}

TEST_F(RecordWriting, RecordLengthLimit) {
  openUnit(kUnit, path, OpenStatus::Unknown);
  beginStatement(kSource, 102, true, true);
  TextUnit* unit = startWrite(kUnit);
  unit->position = 999'999'999;
  EXPECT_EQ(reserveInRecord(*unit, 2), nullptr);
  EXPECT_EQ(endStatement(), kOutcomeError);
  closeUnit(kUnit);

  ChildRun run = runInChild([&] {
    openUnit(kUnit, path, OpenStatus::Unknown);
    beginStatement(kSource, 102, false, false);
    reserveInRecord(*startWrite(kUnit), 1'000'000'001);
  });
  EXPECT_EQ(run.err, "At line 102 of file vantor16bit (Unit 27 \"" + path + "\")\n" + kTraceback +
                         "Runtime error: Writing more data than the record size (RECL)\n");
}

class Opening : public TextUnitTest {};

TEST_F(Opening, PathDropsTrailingBlanksOnly) {
  writeFile(dir.file("in.pgm"), "P2\n");
  writeFile(dir.file(" a b"), "blank\n");
  std::string padded = dir.file("in.pgm") + std::string(51, ' ');
  openUnit(kUnit, padded);
  EXPECT_EQ(findConnection(kUnit)->fileName, padded);
  EXPECT_EQ(readRecordStatement(kUnit), "P2|");
  closeUnit(kUnit);
  openUnit(kUnit, dir.file(" a b") + "  ");
  EXPECT_EQ(readRecordStatement(kUnit), "blank|");
  closeUnit(kUnit);
}

TEST_F(Opening, CreatesWithModeLessUmaskAndNeverTruncates) {
  mode_t old = umask(027);
  openUnit(kUnit, path, OpenStatus::Unknown);
  umask(old);
  closeUnit(kUnit);
  struct stat file;
  ASSERT_EQ(stat(path.c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0640u);
  EXPECT_EQ(file.st_size, 0);
}

struct OpenFailureCase {
  const char* name;
  std::string fileText;
  OpenStatus status;
  const char* text;
};

TEST_F(Opening, FailuresReportTheirErrorNumber) {
  std::string tooLong = dir.path + "/" + std::string(4100, 'n');
  const OpenFailureCase cases[] = {
      {"missing, old", dir.file("vantor.par"), OpenStatus::Old, "No such file or directory"},
      {"missing directory, unknown", dir.file("none/out.pgm"), OpenStatus::Unknown,
       "No such file or directory"},
      {"directory", dir.path, OpenStatus::Old, "Is a directory"},
      {"longer than a path", tooLong, OpenStatus::Unknown, "No such file or directory"},
  };
  for (const OpenFailureCase& c : cases) {
    ChildRun run = runInChild([&] {
      beginStatement(kSource, 98, false, false);
      openConnection(kUnit, c.fileText.data(), c.fileText.size(), c.status);
    });
    EXPECT_EQ(run.status, kExitRuntimeFailure) << c.name;
    EXPECT_EQ(run.err, std::string("At line 98 of file vantor16bit\n") + kTraceback +
                           "Runtime error: " + c.text + "\n")
        << c.name;
  }
  EXPECT_EQ(fileSize(dir.file("vantor.par")), -1);  // a status-old open creates nothing
}

TEST_F(Opening, FileAlreadyBehindAnotherConnection) {
  writeFile(path, "P2\n");
  const std::string kReport = std::string("At line 58 of file vantor16bit\n") + kTraceback +
                              "Runtime error: File already opened in another unit\n";
  ChildRun twice = runInChild([&] {
    openUnit(1, path);
    beginStatement(kSource, 58, false, false);
    openConnection(kUnit, path.data(), path.size(), OpenStatus::Old);
  });
  EXPECT_EQ(twice.err, kReport);

  ChildRun fromStandardInput = runInChild([&] {
    int fd = open(path.c_str(), O_RDONLY);
    dup2(fd, 0);
    beginStatement(kSource, 58, false, false);
    openConnection(kUnit, path.data(), path.size(), OpenStatus::Old);
  });
  EXPECT_EQ(fromStandardInput.err, kReport);

  ChildRun toStandardError = runInChild([&] {
    int fd = open(path.c_str(), O_WRONLY);
    dup2(fd, 2);  // the report itself goes there too
    beginStatement(kSource, 98, false, false);
    openConnection(kUnit, path.data(), path.size(), OpenStatus::Unknown);
    _exit(kBodyReturned);
  });
  EXPECT_EQ(toStandardError.status, kExitRuntimeFailure);

  // A character device may stand behind several connections.
  openUnit(1, "/dev/null");
  openUnit(kUnit, "/dev/null");
  closeUnit(1);
  closeUnit(kUnit);
}

TEST_F(Opening, NamedFilesStayOffTheStandardDescriptors) {
  writeFile(path, "P2\n");
  ChildRun run = runInChild([&] {
    close(0);
    openUnit(kUnit, path);
    bool moved = findConnection(kUnit)->fd > 2 && fcntl(0, F_GETFD) < 0;
    _exit(moved && readRecordStatement(kUnit) == "P2|" ? 0 : 1);
  });
  EXPECT_EQ(run.status, 0);
}

// Access rights decide the direction; root passes every check, so these run as an ordinary
// user.
TEST_F(Opening, ReadOnlyFileOpensButCannotBeWritten) {
  writeFile(path, "old image\n");
  chmod(dir.path.c_str(), 0755);
  chmod(path.c_str(), 0444);
  ChildRun run = runInChild([&] {
    if (!dropToUnprivilegedUser()) _exit(kBodyReturned);
    std::string name = path + std::string(10, ' ');
    openUnit(kUnit, name, OpenStatus::Unknown);
    if (findConnection(kUnit)->direction != Direction::Read) _exit(kBodyReturned + 1);
    writeRecordStatement(kUnit, "P2", 100);
  });
  if (run.status == kBodyReturned) GTEST_SKIP() << "cannot act as an unprivileged user";
  EXPECT_EQ(run.status, kExitRuntimeFailure);
  EXPECT_EQ(run.err, "At line 100 of file vantor16bit (Unit 27 \"" + path + std::string(10, ' ') +
                         "\")\n" + kTraceback +
                         "Runtime error: Cannot write to file opened for READ\n");
  EXPECT_EQ(readFile(path), "old image\n");
}

TEST_F(Opening, MissingFileInAReadOnlyDirectory) {
  chmod(dir.path.c_str(), 0555);
  ChildRun run = runInChild([&] {
    if (!dropToUnprivilegedUser()) _exit(kBodyReturned);
    beginStatement(kSource, 98, false, false);
    openConnection(kUnit, path.data(), path.size(), OpenStatus::Unknown);
  });
  chmod(dir.path.c_str(), 0755);
  if (run.status == kBodyReturned) GTEST_SKIP() << "cannot act as an unprivileged user";
  EXPECT_EQ(run.err, std::string("At line 98 of file vantor16bit\n") + kTraceback +
                         "Runtime error: Permission denied\n");
}

TEST_F(Opening, WriteOnlyFileCannotBeRead) {
  writeFile(path, "secret\n");
  chmod(dir.path.c_str(), 0755);
  chmod(path.c_str(), 0222);
  ChildRun run = runInChild([&] {
    if (!dropToUnprivilegedUser()) _exit(kBodyReturned);
    openUnit(kUnit, path);
    beginStatement(kSource, 69, false, false);
    startRead(kUnit);
  });
  if (run.status == kBodyReturned) GTEST_SKIP() << "cannot act as an unprivileged user";
  EXPECT_EQ(run.err, "At line 69 of file vantor16bit (Unit 27 \"" + path + "\")\n" + kTraceback +
                         "Runtime error: Cannot read from file opened for WRITE\n");
}

}  // namespace
