// Write statements against real files: free-format records, edit-format records of the output
// image, X positioning, statements that do not carry state over, and the failures of a write.
#include "textio/writing/record_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/temp_dir.h"
#include "textio/failure_report.h"
#include "textio/records/text_unit.h"
#include "textio/rows/rounded_record.h"
#include "textio/vector_support.h"

namespace textio {
namespace {

constexpr const char* kSource = "vantor16bit";
constexpr int32_t kImageUnit = 27;
constexpr char kTraceback[] = "No traceback is available.\n";

void text(const char* characters) { writeCharacter(characters, std::strlen(characters)); }

// One write statement on connection 27.
void statement(int32_t number, const char* format, const std::function<void()>& items) {
  beginStatement(kSource, number, false, false);
  beginWrite(kImageUnit, format);
  items();
  endWrite();
  endStatement();
}

class WriteStatements : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = dir.file("out.pgm");

  // Opens connection 27 on the file, runs the statements, closes it and returns the file.
  std::string written(const std::function<void()>& statements) {
    beginStatement(kSource, 98, false, false);
    openConnection(kImageUnit, path.c_str(), path.size(), OpenStatus::Unknown);
    endStatement();
    statements();
    beginStatement(kSource, 112, false, false);
    closeConnection(kImageUnit);
    endStatement();
    return readFile(path);
  }
};

struct RecordCase {
  const char* name;
  const char* format;  // nullptr: free format
  std::function<void()> items;
  const char* record;
};

TEST_F(WriteStatements, FreeFormatRecords) {
  const RecordCase cases[] = {
      {"two integers", nullptr, [] { writeInteger(640), writeInteger(480); }, " 640 480"},
      {"zero and more", nullptr, [] { writeInteger(0), writeInteger(12), writeInteger(65535); },
       " 0 12 65535"},
      {"negative", nullptr, [] { writeInteger(-7); }, " -7"},
      {"most negative", nullptr, [] { writeInteger(INT32_MIN); }, " -2147483648"},
      {"console text", nullptr, [] { text("Reading data..."); }, " Reading data..."},
      {"text then real", nullptr, [] { text("Writing output image "), writeReal(1.5f); },
       " Writing output image  1.5"},
      {"texts joined", nullptr, [] { text("ab"), text("cd"), writeInteger(1), text("ef"); },
       " abcd 1 ef"},
      {"reals", nullptr, [] { writeReal(0.0f), writeReal(-0.0f), writeReal(1.0e10f); },
       " 0. -0. 1.E+10"},
      {"no items", nullptr, [] {}, ""},
      {"eight digits and nine", nullptr,
       [] { writeInteger(99'999'999), writeInteger(100'000'000), writeInteger(10'000'000); },
       " 99999999 100000000 10000000"},
      {"integers around texts", nullptr,
       [] { text("a"), writeInteger(0), writeInteger(-1), text("b"), text("c"), writeInteger(9); },
       " a 0 -1 bc 9"},
  };
  for (const RecordCase& c : cases) {
    std::string file = written([&] { statement(107, c.format, c.items); });
    EXPECT_EQ(file, std::string(c.record) + "\n") << c.name;
  }
}

TEST_F(WriteStatements, EditFormatRecords) {
  const RecordCase cases[] = {
      {"P2", "(A)", [] { text("P2"); }, "P2"},
      {"rms", "(A,f10.3)",
       [] { text("#   Image from corvane if applicable rms="), writeReal(0.0f); },
       "#   Image from corvane if applicable rms=     0.000"},
      {"date", "(A,I2,1x,I2,1x,I2,1x,I2,1x,I2,1x,I4)",
       [] {
         text("# date ");
         for (int32_t value : {0, 0, 0, 1, 1, 1980}) writeInteger(value);
       },
       "# date  0  0  0  1  1 1980"},
      {"date too wide", "(A,I2,1x,I2,1x,I2,1x,I2,1x,I2,1x,I4)",
       [] {
         text("# date ");
         for (int32_t value : {2004, -12, 12, -5, 5, 12345}) writeInteger(value);
       },
       "# date ** ** 12 -5  5 ****"},
      {"pixsiz", "(A,F8.3)", [] { text("# pixsiz "), writeReal(1000.0f); }, "# pixsiz 1000.000"},
      {"lat0", "(A,F8.3)", [] { text("# lat0 "), writeReal(52.5f); }, "# lat0   52.500"},
      {"lon0", "(A,F8.3)", [] { text("# lon0 "), writeReal(-4.25f); }, "# lon0   -4.250"},
      {"lon0 overflow", "(A,F8.3)", [] { text("# lon0 "), writeReal(-1234.5f); },
       "# lon0 ********"},
      {"most negative integer", "(I11,I10,I3)",
       [] { writeInteger(INT32_MIN), writeInteger(INT32_MIN), writeInteger(-99); },
       "-2147483648**********-99"},
      {"trailing blanks kept", "(A)", [] { writeCharacter("ab  ", 4); }, "ab  "},
      {"X between fields", "(A,3X,A)", [] { text("ab"), text("cd"); }, "ab   cd"},
      {"X before the first field", "(2X,A)", [] { text("ab"); }, "  ab"},
      {"X at the end adds nothing", "(A,1X)", [] { text("ab"); }, "ab"},
      {"X then an empty text", "(A,2X,A)", [] { text("ab"), text(""); }, "ab  "},
  };
  for (const RecordCase& c : cases) {
    std::string file = written([&] { statement(103, c.format, c.items); });
    EXPECT_EQ(file, std::string(c.record) + "\n") << c.name;
  }
}

// The header and rows of a small output image, statement by statement.
TEST_F(WriteStatements, OutputImageRecords) {
  std::string file = written([] {
    statement(100, "(A)", [] { text("P2"); });
    statement(102, "(A,f10.3)",
              [] { text("#   Image from corvane if applicable rms="), writeReal(0.0f); });
    statement(103, "(A,I2,1x,I2,1x,I2,1x,I2,1x,I2,1x,I4)", [] {
      text("# date ");
      for (int32_t value : {1, 2, 3, 4, 5, 2004}) writeInteger(value);
    });
    statement(104, "(A,F8.3)", [] { text("# pixsiz "), writeReal(0.25f); });
    statement(105, "(A,F8.3)", [] { text("# lat0 "), writeReal(45.5f); });
    statement(106, "(A,F8.3)", [] { text("# lon0 "), writeReal(-7.25f); });
    statement(107, nullptr, [] { writeInteger(3), writeInteger(2); });
    statement(108, nullptr, [] { writeInteger(255); });
    statement(110, nullptr, [] {
      for (float sample : {3.0f, 2.0f, 1.0f}) writeInteger(nearestInteger(sample));
    });
    statement(110, nullptr, [] {
      for (float sample : {6.0f, 5.4f, 3.5f}) writeInteger(nearestInteger(sample));
    });
  });
  EXPECT_EQ(file,
            "P2\n"
            "#   Image from corvane if applicable rms=     0.000\n"
            "# date  1  2  3  4  5 2004\n"
            "# pixsiz    0.250\n"
            "# lat0   45.500\n"
            "# lon0   -7.250\n"
            " 3 2\n"
            " 255\n"
            " 3 2 1\n"
            " 6 5 4\n");
}

// A row of 2,200 integers is one record, however long.
TEST_F(WriteStatements, LongRowIsOneRecord) {
  std::string expected;
  char digits[16];
  for (int32_t column = 0; column < 2200; ++column) {
    int32_t value = column * 977 - 1'000'000;
    expected += ' ';
    expected.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  }
  expected += '\n';
  std::string file = written([] {
    statement(110, nullptr, [] {
      for (int32_t column = 0; column < 2200; ++column) writeInteger(column * 977 - 1'000'000);
    });
  });
  EXPECT_EQ(file, expected);
}

// A run of items through writeIntegers gives the record that item-by-item writes give, also
// when it falls back to the general path in the middle (negatives, nine and ten digits, the
// record growing past its first capacity) and when texts stand around it.
TEST_F(WriteStatements, IntegerRunsMatchSingleItems) {
  const std::vector<int32_t> values = [] {
    std::vector<int32_t> v;
    for (int32_t column = 0; column < 2200; ++column) {
      int32_t value = column * 40'503 % 70'000;
      if (column % 97 == 5) value = -value;
      if (column % 311 == 7) value = 100'000'000 + column;
      if (column % 503 == 9) value = INT32_MIN;
      if (column == 1000) value = 99'999'999;
      v.push_back(value);
    }
    return v;
  }();
  for (size_t count : {size_t{0}, size_t{1}, size_t{12}, values.size()}) {
    auto itemByItem = [&] {
      text("#");
      for (size_t i = 0; i < count; ++i) writeInteger(values[i]);
      text("$");
    };
    auto run = [&] {
      text("#");
      size_t i = 0;
      writeIntegers(static_cast<int32_t>(count), [&] { return values[i++]; });
      text("$");
    };
    std::string expected = written([&] { statement(110, nullptr, itemByItem); });
    EXPECT_EQ(written([&] { statement(110, nullptr, run); }), expected) << count << " items";
  }
}

// Integer items are written a word at a time, past their own end; an edit-format record written
// after them in the same record storage shows blanks in its skipped columns, nothing left over.
TEST_F(WriteStatements, SkippedColumnsAfterARowHoldBlanks) {
  std::string file = written([] {
    statement(110, nullptr, [] {
      for (int i = 0; i < 3; ++i) writeInteger(12'345'678);
    });
    statement(2, "(A,6X,A)", [] { text("a"), text("b"); });
  });
  EXPECT_EQ(file, " 12345678 12345678 12345678\na      b\n");
}

// Flags, cursor and position start afresh with every statement.
TEST_F(WriteStatements, NothingCarriesOver) {
  std::string file = written([] {
    statement(1, nullptr, [] { text("a"); });
    statement(2, nullptr, [] { text("b"); });
    statement(3, "(A,1X)", [] { text("c"); });
    statement(4, "(A,1X)", [] { text("d"); });
    statement(5, nullptr, [] { writeInteger(1); });
  });
  EXPECT_EQ(file, " a\n b\nc\nd\n 1\n");
}

// A statement that asked for the error outcome gets it back and writes no record.
TEST_F(WriteStatements, ConditionReturnsToTheStatement) {
  StatementOutcome outcome = kOutcomeCompleted;
  std::string file = written([&] {
    beginStatement(kSource, 104, true, false);
    beginWrite(kImageUnit, "(A,F8.3)");
    text("# pixsiz ");
    writeInteger(5);  // an INTEGER where F wants a REAL
    writeReal(1.0f);
    endWrite();
    outcome = endStatement();
    statement(105, nullptr, [] { writeInteger(9); });
  });
  EXPECT_EQ(outcome, kOutcomeError);
  EXPECT_EQ(file, " 9\n");
}

struct FailureCase {
  const char* name;
  const char* format;
  std::function<void()> items;
  const char* message;
};

TEST_F(WriteStatements, FailureReports) {
  const FailureCase cases[] = {
      {"record too long", "(A,999999999X,A)", [] { text("ab"), text("cd"); },
       "Writing more data than the record size (RECL)"},
      {"malformed format", "(A,E10.3)", [] { text("ab"); }, "Malformed or unsupported edit format"},
      {"wrong descriptor", "(A,I4)", [] { text("ab"), writeReal(1.0f); },
       "Item does not match its edit descriptor"},
      {"items left over", "(A)", [] { text("ab"), text("cd"); },
       "More items than data descriptors in the edit format"},
  };
  for (const FailureCase& c : cases) {
    ChildRun run = runInChild([&] { written([&] { statement(102, c.format, c.items); }); });
    EXPECT_EQ(run.status, kExitRuntimeFailure) << c.name;
    std::string location = "At line 102 of file vantor16bit (Unit 27 \"" + path + "\")\n";
    std::string ending = std::string(": ") + c.message + "\n";
    EXPECT_EQ(run.err.substr(0, location.size()), location) << c.name << ": " << run.err;
    EXPECT_TRUE(run.err.size() > ending.size() &&
                run.err.compare(run.err.size() - ending.size(), ending.size(), ending) == 0)
        << c.name << ": " << run.err;
    EXPECT_EQ(readFile(path), "") << c.name;  // the half-built record is never written
  }
}

// The console holds its lines when standard output is not a terminal; they appear at the stop.
TEST(ConsoleWrites, DefaultUnitIsTheConsole) {
  ChildRun run = runInChild([] {
    beginStatement(kSource, 87, false, false);
    beginWrite(kDefaultUnit, nullptr);
    text("Reading data...");
    endWrite();
    endStatement();
    beginStatement(kSource, 99, false, false);
    beginWrite(kDefaultUnit, nullptr);
    text("Writing output image ");
    writeReal(1.5f);
    endWrite();
    endStatement();
    normalStop();
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, " Reading data...\n Writing output image  1.5\n");
  EXPECT_EQ(run.err, "");
}

// The mirrored row statement, against the statement it stands for: the same reals, each through
// nearestInteger and writeInteger, from the last to the first.
void itemByItemRow(const std::vector<float>& reals, size_t count) {
  beginWrite(kImageUnit, nullptr);
  for (size_t i = count; i > 0; --i) writeInteger(nearestInteger(reals[i - 1]));
  endWrite();
}

void inPlaceRow(const std::vector<float>& reals, size_t count) {
  writeNearestIntegerRecord(kImageUnit, reals.data(), static_cast<int32_t>(count));
}

using RowWriter = void (*)(const std::vector<float>&, size_t);

void rowStatement(int32_t number, RowWriter writeRow, const std::vector<float>& reals,
                  size_t count) {
  beginStatement(kSource, number, false, false);
  writeRow(reals, count);
  endStatement();
}

// Reals whose nearest integers take every path of the row writer: the eight-at-a-time one
// (0 to 65535) and each item on its own (negative, beyond 65535, beyond eight digits, out of
// range, NaN), spread so that every group of eight meets a different mixture.
std::vector<float> mixedReals(size_t count) {
  const float kOdd[] = {-0.5f,       -0.49999997f, -0.0f,         65535.49f,     65535.5f,
                        99999999.0f, 1.0e8f,       2147483520.0f, 2147483648.0f, -2147483648.0f,
                        -1.0e20f,    NAN,          -INFINITY,     INFINITY,      -7.0f,
                        123456.0f,   9.5f,         99.5f,         999.5f,        9999.5f};
  std::vector<float> reals(count);
  for (size_t i = 0; i < count; ++i) {
    reals[i] = static_cast<float>(i * 40'503 % 65'536) + (i % 3 == 1 ? 0.5f : 0.0f);
    if (i % 13 == 5) reals[i] = kOdd[(i / 13) % std::size(kOdd)];
  }
  return reals;
}

// The row writer as it runs on this processor and, where that is the AVX2 form, with AVX2
// forbidden too, so that the SSE2 form is checked on the same machine.
constexpr bool kAvx2Choices[] = {true, false};

TEST_F(WriteStatements, MirroredRowsMatchTheirItems) {
  const std::vector<float> reals = mixedReals(6000);
  // Lengths around groups of eight and sixteen, a tool row, a record beyond the held block, and
  // one beyond the room that the output area gives, which takes the general way.
  for (bool avx2 : kAvx2Choices) {
    allowAvx2(avx2);
    for (size_t count : {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 31, 33, 2200, 4000, 6000}) {
      auto rows = [&](RowWriter writeRow) {
        return written([&] {
          statement(100, "(A)", [] { text("P2"); });
          for (int r = 0; r < 3; ++r) rowStatement(110, writeRow, reals, count);
          statement(111, nullptr, [] { text("end"); });
        });
      };
      std::string expected = rows(itemByItemRow);
      EXPECT_EQ(rows(inPlaceRow), expected) << count << " items, AVX2 " << avx2;
    }
  }
  allowAvx2(true);
}

// Every value the sixteen- and eight-at-a-time paths take, and the halves on both sides of each.
TEST_F(WriteStatements, EverySixteenBitValueMatchesItsItem) {
  std::vector<float> reals;
  for (int value = 0; value < 65536; ++value) {
    float v = static_cast<float>(value);
    reals.insert(reals.end(), {v, v + 0.5f, v - 0.5f, std::nextafter(v + 0.5f, 0.0f)});
  }
  auto rows = [&](RowWriter writeRow) {
    return written([&] {
      for (size_t first = 0; first < reals.size(); first += 2200) {
        std::vector<float> row(
            reals.begin() + static_cast<ptrdiff_t>(first),
            reals.begin() + static_cast<ptrdiff_t>(std::min(first + 2200, reals.size())));
        rowStatement(110, writeRow, row, row.size());
      }
    });
  };
  for (bool avx2 : kAvx2Choices) {
    allowAvx2(avx2);
    EXPECT_EQ(rows(inPlaceRow), rows(itemByItemRow)) << "AVX2 " << avx2;
  }
  allowAvx2(true);
}

// What the operating system is handed, write by write: standard output is one end of a
// sequenced-packet socket, so each write arrives as one message, boundaries kept.
std::vector<std::string> consoleWrites(RowWriter writeRow) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) return {"no socket pair"};
  pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    dup2(ends[1], 1);
    close(ends[1]);
    closeAllConnections();
    const std::vector<float> reals = mixedReals(4100);
    std::mt19937 random(7);
    for (int32_t number = 1; number <= 300; ++number) {
      beginStatement(kSource, number, false, false);
      if (number % 5 == 0) {
        beginWrite(kDefaultUnit, nullptr);
        text("between the rows");
        endWrite();
      } else {
        // Short rows that join the held output, rows that fill it, rows larger than it.
        size_t count = random() % 4 == 0 ? 2000 + random() % 2100 : random() % 900;
        if (writeRow == inPlaceRow) {
          writeNearestIntegerRecord(kDefaultUnit, reals.data(), static_cast<int32_t>(count));
        } else {
          beginWrite(kDefaultUnit, nullptr);
          for (size_t i = count; i > 0; --i) writeInteger(nearestInteger(reals[i - 1]));
          endWrite();
        }
      }
      endStatement();
    }
    closeAllConnections();
    _exit(0);
  }
  close(ends[1]);
  std::vector<std::string> writes;
  std::vector<char> message(1 << 20);
  for (;;) {
    ssize_t got = recv(ends[0], message.data(), message.size(), 0);
    if (got <= 0) break;
    writes.emplace_back(message.data(), static_cast<size_t>(got));
  }
  close(ends[0]);
  waitpid(pid, nullptr, 0);
  return writes;
}

TEST(ConsoleWrites, MirroredRowsPassOnAtTheSameBoundaries) {
  std::vector<std::string> expected = consoleWrites(itemByItemRow);
  ASSERT_GT(expected.size(), 50u);
  EXPECT_EQ(consoleWrites(inPlaceRow), expected);
}

// A file that cannot take the rows: the same statement fails with the same report, and the
// same bytes stay in the file.
TEST_F(WriteStatements, MirroredRowsFailLikeTheirItems) {
  const std::vector<float> reals = mixedReals(2200);
  for (long long limit : {0LL, 5'000LL, 16'384LL, 40'000LL, 100'000LL, 150'001LL}) {
    auto limited = [&](RowWriter writeRow) {
      ChildRun run = runInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit rows{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (setrlimit(RLIMIT_FSIZE, &rows) != 0) _exit(kBodyReturned);
        written([&] {
          statement(100, "(A)", [] { text("P2"); });
          for (int32_t number = 1; number <= 40; ++number) {
            rowStatement(number, writeRow, reals, static_cast<size_t>(number * 97 % 2200));
          }
        });
        _exit(0);
      });
      return std::to_string(run.status) + run.err + "|" + std::to_string(fileSize(path));
    };
    std::string expected = limited(itemByItemRow);
    EXPECT_EQ(limited(inPlaceRow), expected) << limit;
  }
  ChildRun full = runInChild([&] {
    path = "/dev/full";
    written([&] { rowStatement(110, inPlaceRow, reals, 2200); });
  });
  EXPECT_EQ(full.status, kExitRuntimeFailure);
  EXPECT_EQ(full.err, std::string("At line 110 of file vantor16bit (Unit 27 \"/dev/full\")\n") +
                          kTraceback + "Runtime error: No space left on device\n");
}

}  // namespace
}  // namespace textio
