// The integer run (its window sorting is swept in window_sorting_test.cpp): the portable, SSE2
// and AVX2 runs take the same samples, each one a plain sample whose value is the one the
// standard library reads, and stop where the per-item paths must take over.
#include "textio/samples/integer_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/sample_run_fixture.h"
#include "textio/samples/integer_run_avx2.h"
#include "textio/vector_support.h"

namespace textio {
namespace {

template <bool kVector>
RunResult takeRun(const std::string& record, size_t position, int32_t count) {
  return takeRunWith(takeIntegerRun<kVector>, record, position, count);
}

// The AVX2 run where the processor has AVX2, else the SSE2 one again.
RunResult takeRunAvx2(const std::string& record, size_t position, int32_t count) {
#if defined(VANTOR_AVX2_FORMS)
  if (avx2InUse()) return takeRunWith(takeIntegerRunAvx2, record, position, count);
#endif
  return takeRun<kRunHasVector>(record, position, count);
}

// Records of samples after one blank each, of one to ten digits, with now and then a sample of
// another form or another separator; the run may stop early, but what it takes must be exact.
std::string randomRecord(std::mt19937_64& random) {
  static const char* kOdd[] = {"  ", "\t", ",", "/", ".5", "-", "e", "x", "*", "\r", "\xff", "9"};
  std::string record = "abcdefgh";  // the run reaches back before its first blank
  int samples = static_cast<int>(random() % 60);
  for (int i = 0; i < samples; ++i) {
    record += ' ';
    int length = 1 + static_cast<int>(random() % (random() % 4 == 0 ? 10 : 6));
    for (int d = 0; d < length; ++d) record += static_cast<char>('0' + random() % 10);
    if (random() % 40 == 0) record += kOdd[random() % (sizeof kOdd / sizeof kOdd[0])];
  }
  return record;
}

TEST(IntegerRun, TakesExactPlainSamplesAndAgreesWithPortable) {
  std::mt19937_64 random(4840000);
  int64_t takenInAll = 0;
  for (int round = 0; round < 200'000; ++round) {
    std::string record = randomRecord(random);
    size_t start = 8;
    int32_t count = static_cast<int32_t>(random() % 70);
    RunResult portable = takeRun<false>(record, start, count);
    RunResult vector = takeRun<kRunHasVector>(record, start, count);
    ASSERT_NO_FATAL_FAILURE(expectSameRuns(vector, portable, record));
    ASSERT_NO_FATAL_FAILURE(expectSameRuns(takeRunAvx2(record, start, count), portable, record));
    ASSERT_EQ(portable.taken % 4, 0);
    ASSERT_LE(portable.taken, count);
    // Each sample taken: one blank, one to eight digits, and the blank it ends on.
    size_t at = start;
    for (int32_t k = 0; k < portable.taken; ++k) {
      ASSERT_EQ(record[at], ' ') << record;
      size_t end = record.find_first_not_of("0123456789", at + 1);
      ASSERT_NE(end, std::string::npos);
      ASSERT_EQ(record[end], ' ') << record;
      ASSERT_GE(end - at - 1, 1u);
      ASSERT_LE(end - at - 1, 8u);
      float expected = std::strtof(record.substr(at + 1, end - at - 1).c_str(), nullptr);
      ASSERT_EQ(portable.items[static_cast<size_t>(k)], expected) << record << " sample " << k;
      at = end;
    }
    ASSERT_EQ(at, portable.position);
    ASSERT_NO_FATAL_FAILURE(expectNothingStoredBeyondTheTaken(portable));
    takenInAll += portable.taken;
  }
  EXPECT_GT(takenInAll, 1'000'000);  // the run was reached, not only its refusals
}

// Plain samples all the way: the run takes fours until its window would pass the record's end
// or the items run out, and needs a blank where it starts and room behind it to look back.
TEST(IntegerRun, StopsForTheRecordEndTheItemsAndItsStart) {
  std::string record = "12345678";
  for (int i = 0; i < 100; ++i) record += ' ' + std::to_string(i * 997 % 100'000);
  RunResult all = takeRun<kRunHasVector>(record, 8, 1000);
  EXPECT_EQ(all.taken % 4, 0);
  EXPECT_GT(all.taken, 80);
  EXPECT_LT(record.size() - all.position, kRunWindow);
  EXPECT_EQ(all.items[5], 5 * 997);
  EXPECT_EQ(takeRun<kRunHasVector>(record, 8, 7).taken, 4);
  EXPECT_EQ(takeRun<kRunHasVector>(record, 8, 3).taken, 0);
  EXPECT_EQ(takeRun<kRunHasVector>(record, 9, 100).taken, 0);  // not on a blank
  std::string samples = record.substr(8);
  EXPECT_EQ(takeRun<kRunHasVector>("12345" + samples, 5, 100).taken, 0);  // too near the start
  EXPECT_EQ(takeRun<kRunHasVector>("123456" + samples, 6, 100).taken, all.taken);
  for (int32_t count : {1000, 7, 3, 12, 13, 20}) {
    ASSERT_NO_FATAL_FAILURE(
        expectSameRuns(takeRunAvx2(record, 8, count), takeRun<false>(record, 8, count), record));
  }
}

// Eight samples of every length from one to eight digits in every order the window walks them,
// at the largest values each length can hold: the eight-at-a-time conversion keeps each sample
// apart from its neighbours' digits.
TEST(IntegerRun, Avx2TakesEveryLengthInEveryLane) {
  std::string record = "12345678";
  for (int i = 0; i < 400; ++i) {
    int length = 1 + (i * 5 + i / 8) % 8;
    record += ' ' + std::string(static_cast<size_t>(length), static_cast<char>('9' - i % 10));
  }
  RunResult portable = takeRun<false>(record, 8, 400);
  EXPECT_GT(portable.taken, 300);
  ASSERT_NO_FATAL_FAILURE(expectSameRuns(takeRunAvx2(record, 8, 400), portable, record));
}

}  // namespace
}  // namespace textio
