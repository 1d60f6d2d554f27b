// The raster read in two halves against the same read in one thread, on files whose second half
// the second thread takes and on every kind of file it must leave to the general path: both
// store the same bits, end in the same outcome and leave the connection where the next
// statement reads the same record. Each case also says whether the second half was taken, so a
// change that quietly sends everything to the general path fails as well.
#include "textio/reading/halved_read.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/reader_fixture.h"
#include "textio/vector_support.h"

namespace readertest {
namespace {

// Blocks this small put a few records in each, so a file of a few kilobytes is read in many
// blocks, with records cut at every block boundary.
constexpr size_t kSmallBlock = 256;

// `rows` records of `columns` samples, each sample written by `sample(row, column)` after one
// blank (none before a record's first).
template <class Sample>
std::string rows(int rows, int columns, Sample sample, const char* lineEnd = "\n") {
  std::string text;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (c > 0) text += ' ';
      text += sample(r, c);
    }
    text += lineEnd;
  }
  return text;
}

std::string whole(int r, int c) { return std::to_string((r * 7919 + c * 104729) % 65536); }
std::string decimal(int r, int c) {
  return std::to_string((r * 31 + c * 17) % 65536) + "." + std::to_string((r + c * 3) % 1000);
}
std::string mixed(int r, int c) { return (r + c) % 3 == 0 ? decimal(r, c) : whole(r, c); }

constexpr int kRows = 120;
constexpr int kColumns = 25;
constexpr int32_t kCount = kRows * kColumns;

std::string wholeRows() { return rows(kRows, kColumns, whole); }

// The whole rows with `change` in place of the sample at row `row`, column 5.
std::string wholeRowsWith(int row, const std::string& change) {
  return rows(kRows, kColumns,
              [&](int r, int c) { return r == row && c == 5 ? change : whole(r, c); });
}

// Whether the second half is taken whole, or left to the general path; either, where that
// depends on which thread claims first.
enum class Second { Taken, Left, Either };
constexpr Second kTaken = Second::Taken;
constexpr Second kLeft = Second::Left;

struct Case {
  const char* name;
  std::string text;
  int32_t count;
  Second second;
  size_t block = kSmallBlock;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases() {
  constexpr int kFirstHalf = 10;    // a row in the first half
  constexpr int kSecondHalf = 100;  // a row in the second
  return {
      {"WholeRows", wholeRows(), kCount, kTaken},
      {"DecimalRows", rows(kRows, kColumns, decimal), kCount, kTaken},
      {"MixedRows", rows(kRows, kColumns, mixed), kCount, kTaken},
      {"CarriageReturns", rows(kRows, kColumns, whole, "\r\n"), kCount, kTaken},
      {"TabsAndBlankRuns",
       rows(kRows, kColumns,
            [](int r, int c) {
              return std::string(c % 4 == 1   ? "\t"
                                 : c % 4 == 2 ? "   "
                                              : "") +
                     whole(r, c) + (c % 5 == 0 ? " \t" : "");
            }),
       kCount, kTaken},
      {"BlankRecordsAndLeadingBlanks",
       rows(kRows, kColumns, [](int r, int c) { return (c == 0 ? "\n  " : "") + whole(r, c); }),
       kCount, kTaken},
      {"BlankRecordsAfterTheLastSample", wholeRows() + "\n   \n\n", kCount, kTaken},
      {"MoreSamplesThanTheList", wholeRows(), kCount - 1, kLeft},
      {"FewerSamplesThanTheList", wholeRows(), kCount + 1, kLeft},
      {"NoLineFeedAtTheEnd", wholeRows().substr(0, wholeRows().size() - 1), kCount, kLeft},
      {"RecordAfterTheSamples", wholeRows() + "# end\n", kCount, kLeft},
      {"CommaInSecondHalf", wholeRowsWith(kSecondHalf, "7,"), kCount, kLeft},
      {"NullValueInSecondHalf", wholeRowsWith(kSecondHalf, "7 ,, 8"), kCount, kLeft},
      {"SlashInSecondHalf", wholeRowsWith(kSecondHalf, "7 /"), kCount, kLeft},
      {"RepeatCountInSecondHalf", wholeRowsWith(kSecondHalf, "2*7"), kCount + 1, kLeft},
      {"SignInSecondHalf", wholeRowsWith(kSecondHalf, "-7"), kCount, kLeft},
      {"ExponentInSecondHalf", wholeRowsWith(kSecondHalf, "7e2"), kCount, kLeft},
      // Halfway between two floats, and more digits than the plain paths take: converted as
      // the general path converts them.
      {"HalfwayDecimalInSecondHalf", wholeRowsWith(kSecondHalf, "8388609.5"), kCount, kTaken},
      {"LongDecimalInSecondHalf", wholeRowsWith(kSecondHalf, "123456789.0123456789"), kCount,
       kTaken},
      {"LongFractionInSecondHalf", wholeRowsWith(kSecondHalf, ".000000000123456789"), kCount,
       kTaken},
      {"LongWholeAndPointInSecondHalf", wholeRowsWith(kSecondHalf, "1234567890123."), kCount,
       kTaken},
      {"LongDecimalAndCommaInSecondHalf", wholeRowsWith(kSecondHalf, "123456789.0123456789,"),
       kCount, kLeft},
      {"PointAloneInSecondHalf", wholeRowsWith(kSecondHalf, "."), kCount, kLeft},
      {"NineDigitsInSecondHalf", wholeRowsWith(kSecondHalf, "123456789"), kCount, kLeft},
      {"QuoteInSecondHalf", wholeRowsWith(kSecondHalf, "'7'"), kCount, kLeft},
      {"BadValueInSecondHalf", wholeRowsWith(kSecondHalf, "7x"), kCount, kLeft},
      {"BadValueInFirstHalf", wholeRowsWith(kFirstHalf, "7x"), kCount, kLeft},
      {"SlashInFirstHalf", wholeRowsWith(kFirstHalf, "7 /"), kCount, kLeft},
      {"RepeatCountInFirstHalf", wholeRowsWith(kFirstHalf, "2*7"), kCount + 1, kTaken},
      {"SignInFirstHalf", wholeRowsWith(kFirstHalf, "-7"), kCount, kTaken},
      {"RecordLongerThanTwoBlocks", wholeRows() + rows(1, 200, whole), kCount + 200, kLeft},
      // Samples so far apart that the held-back block holds fewer items than this thread
      // claims at once: where the claims collide, the read goes on in one thread.
      {"HeldBackBlockSmallerThanAClaim",
       rows(kRows, 3, [](int r, int c) { return std::string(90, ' ') + whole(r, c); }), kRows * 3,
       Second::Either},
      {"OneBlock", wholeRows(), kCount, kTaken, 128 * 1024},
  };
}

struct Read {
  textio::StatementOutcome outcome;
  std::vector<uint32_t> bits;
  int64_t nextRecordOffset;
  Statement next;  // the statement after it: the next record's first 40 characters
};

class HalvedRead : public ReaderTest, public ::testing::WithParamInterface<std::tuple<Case, bool>> {
 protected:
  void TearDown() override {
    textio::resetHalvedReadSizes();
    textio::allowAvx2(true);
    ReaderTest::TearDown();
  }

  Read readList(const Case& c, bool inHalves) {
    open(c.text);
    std::vector<float> items(static_cast<size_t>(c.count), 0.0f);
    textio::beginStatement("vantor16bit", 88, true, true);
    textio::TextUnit* unit = textio::startRead(kUnit);
    textio::beginFreeFormatRead(*unit);
    if (inHalves) {
      textio::readRealItemsInHalves(unit, items.data(), c.count);
    } else {
      textio::readRealItems(items.data(), c.count);
    }
    textio::discardRecordRest();
    textio::finishRead(unit, false);
    Read read;
    read.outcome = textio::endStatement();
    read.bits.resize(items.size());
    std::memcpy(read.bits.data(), items.data(), items.size() * sizeof(float));
    read.nextRecordOffset = nextRecordOffset();
    read.next = this->read("C40");
    return read;
  }
};

TEST_P(HalvedRead, StoresAndLeavesWhatOneThreadDoes) {
  const auto& [c, avx2] = GetParam();
  textio::allowAvx2(avx2);
  textio::setHalvedReadSizes(0, c.block);
  int64_t takenBefore = textio::secondHalvesTaken();
  Read halves = readList(c, true);
  bool taken = textio::secondHalvesTaken() > takenBefore;
  Read one = readList(c, false);
  EXPECT_EQ(halves.outcome, one.outcome);
  EXPECT_EQ(halves.bits, one.bits);
  EXPECT_EQ(halves.nextRecordOffset, one.nextRecordOffset);
  EXPECT_EQ(halves.next.outcome, one.next.outcome);
  EXPECT_EQ(halves.next.values, one.next.values);
  if (c.second != Second::Either) {
    EXPECT_EQ(taken, c.second == kTaken);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HalvedRead,
                         ::testing::Combine(::testing::ValuesIn(cases()), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Avx2" : "Sse2");
                         });

// A file below the smallest rest stays in one thread, and so does one that is no regular file.
TEST_F(ReaderTest, SmallFilesStayInOneThread) {
  open(wholeRows());
  std::vector<float> items(kCount, 0.0f);
  int64_t takenBefore = textio::secondHalvesTaken();
  textio::beginStatement("vantor16bit", 88, false, false);
  textio::TextUnit* unit = textio::startRead(kUnit);
  textio::beginFreeFormatRead(*unit);
  textio::readRealItemsInHalves(unit, items.data(), kCount);
  textio::discardRecordRest();
  textio::finishRead(unit, false);
  textio::endStatement();
  EXPECT_EQ(textio::secondHalvesTaken(), takenBefore);
  EXPECT_EQ(items[kCount - 1], std::stof(whole(kRows - 1, kColumns - 1)));
}

}  // namespace
}  // namespace readertest
