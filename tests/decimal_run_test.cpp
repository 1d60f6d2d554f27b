// The decimal run (its window sorting is swept in window_sorting_test.cpp): the portable, SSE2
// and AVX2 runs take the same samples, each one a plain sample whose value is the one the
// standard library reads, and stop where the per-item paths must take over: before another
// form, and before a quotient that lies exactly halfway between two floats.
#include "textio/samples/decimal_run.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/sample_run_fixture.h"
#include "textio/samples/decimal_run_avx2.h"
#include "textio/vector_support.h"

namespace textio {
namespace {

template <bool kVector>
RunResult takeRun(const std::string& record, size_t position, int32_t count) {
  return takeRunWith(takeDecimalRun<kVector>, record, position, count);
}

// The AVX2 run where the processor has AVX2, else the SSE2 one again.
RunResult takeRunAvx2(const std::string& record, size_t position, int32_t count) {
#if defined(VANTOR_AVX2_FORMS)
  if (avx2InUse()) return takeRunWith(takeDecimalRunAvx2, record, position, count);
#endif
  return takeRun<kRunHasVector>(record, position, count);
}

std::string digits(std::mt19937_64& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
  return text;
}

// A float's halfway point to the next one up, in [2^17, 2^23), where it has at most seven
// digits on either side of the point; or one unit of its last digit beside it.
std::string nearHalfway(std::mt19937_64& random) {
  int exponent = 17 + static_cast<int>(random() % 6);
  double below =
      std::ldexp(1.0 + static_cast<double>(random() % (1u << 23)) / (1u << 23), exponent);
  char text[40];
  std::snprintf(text, sizeof text, "%.*f", 24 - exponent, below + std::ldexp(1.0, exponent - 24));
  std::string sample = text;
  sample.back() = static_cast<char>(sample.back() + static_cast<int>(random() % 3) - 1);
  return sample;
}

// Records of samples after one blank each: decimals of zero to eight digits either side of the
// point, whole numbers, halfway points, and now and then another form or separator.
std::string randomRecord(std::mt19937_64& random) {
  static const char* kOdd[] = {"  ", "\t", ",", "/", ".", "..5", "-", "e3", "x", "*", "\xff", "9"};
  std::string record = "abcdefgh";  // the run reaches back before its first blank
  int samples = static_cast<int>(random() % 60);
  for (int i = 0; i < samples; ++i) {
    record += ' ';
    unsigned form = random() % 8;
    if (form == 0) {
      record += digits(random, 1 + static_cast<int>(random() % 8));
    } else if (form == 1) {
      record += nearHalfway(random);
    } else {
      int whole = static_cast<int>(random() % (random() % 4 == 0 ? 9 : 6));
      int fraction = static_cast<int>(random() % (random() % 4 == 0 ? 9 : 4));
      if (whole + fraction == 0) whole = 1;
      record += digits(random, whole) + '.' + digits(random, fraction);
    }
    if (random() % 40 == 0) record += kOdd[random() % (sizeof kOdd / sizeof kOdd[0])];
  }
  return record;
}

TEST(DecimalRun, TakesExactPlainSamplesAndAgreesWithPortable) {
  std::mt19937_64 random(4840000);
  int64_t takenInAll = 0;
  int64_t stoppedInsideAPair = 0;  // only a halfway quotient does that
  for (int round = 0; round < 200'000; ++round) {
    std::string record = randomRecord(random);
    size_t start = 8;
    int32_t count = static_cast<int32_t>(random() % 70);
    RunResult portable = takeRun<false>(record, start, count);
    RunResult vector = takeRun<kRunHasVector>(record, start, count);
    ASSERT_NO_FATAL_FAILURE(expectSameRuns(vector, portable, record));
    ASSERT_NO_FATAL_FAILURE(expectSameRuns(takeRunAvx2(record, start, count), portable, record));
    ASSERT_LE(portable.taken, count);
    // Each sample taken: one blank, a plain decimal or whole number of at most seven digits on
    // either side, and the blank it ends on; its value is the correctly rounded one.
    size_t at = start;
    for (int32_t k = 0; k < portable.taken; ++k) {
      ASSERT_EQ(record[at], ' ') << record;
      size_t end = record.find_first_not_of("0123456789.", at + 1);
      ASSERT_NE(end, std::string::npos);
      ASSERT_EQ(record[end], ' ') << record;
      std::string sample = record.substr(at + 1, end - at - 1);
      size_t point = sample.find('.');
      size_t whole = point == std::string::npos ? sample.size() : point;
      size_t fraction = point == std::string::npos ? 0 : sample.size() - point - 1;
      ASSERT_LE(whole, 7u) << sample;
      ASSERT_LE(fraction, 7u) << sample;
      ASSERT_GE(whole + fraction, 1u) << sample;
      ASSERT_EQ(sample.find('.', whole + 1), std::string::npos) << sample;
      std::string plain = "0" + sample;
      float expected = -2.0f;
      std::from_chars(plain.data(), plain.data() + plain.size(), expected);
      ASSERT_EQ(portable.items[static_cast<size_t>(k)], expected) << sample;
      at = end;
    }
    ASSERT_EQ(at, portable.position);
    if (portable.taken % 2 != 0) ++stoppedInsideAPair;
    ASSERT_NO_FATAL_FAILURE(expectNothingStoredBeyondTheTaken(portable));
    takenInAll += portable.taken;
  }
  EXPECT_GT(takenInAll, 500'000);  // the run was reached, not only its refusals
  EXPECT_GT(stoppedInsideAPair, 100);
}

// A halfway quotient in each place of the first pairs: the samples before it are taken and the run
// stands on the blank before it; 8388608.5 lies halfway between 8388608 and 8388609.
TEST(DecimalRun, StopsBeforeAHalfwayQuotient) {
  for (int place = 0; place < 8; ++place) {
    std::string record = "12345678";
    for (int i = 0; i < 20; ++i) record += i == place ? " 8388608.5" : " 12.25";
    RunResult run = takeRun<kRunHasVector>(record, 8, 16);
    EXPECT_EQ(run.taken, place) << place;
    EXPECT_EQ(run.position, 8 + 6 * static_cast<size_t>(place)) << place;
    EXPECT_EQ(run.items[0], place == 0 ? kUnstoredItem : 12.25f) << place;
    EXPECT_EQ(takeRun<false>(record, 8, 16).taken, place) << place;
    ASSERT_NO_FATAL_FAILURE(
        expectSameRuns(takeRunAvx2(record, 8, 16), takeRun<false>(record, 8, 16), record));
  }
}

// Plain samples all the way: the run takes pairs until its window would pass the record's end
// or the items run out, and needs a blank where it starts and room behind it to look back.
TEST(DecimalRun, StopsForTheRecordEndTheItemsAndItsStart) {
  std::string record = "12345678";
  for (int i = 0; i < 100; ++i) {
    record += i % 3 == 0 ? " .5" : i % 3 == 1 ? " 65535.000" : " 7.";
  }
  RunResult all = takeRun<kRunHasVector>(record, 8, 1000);
  EXPECT_EQ(all.taken % 2, 0);
  EXPECT_GT(all.taken, 80);
  EXPECT_LT(record.size() - all.position, kRunWindow);
  EXPECT_EQ(all.items[0], 0.5f);
  EXPECT_EQ(all.items[1], 65535.0f);
  EXPECT_EQ(all.items[2], 7.0f);
  EXPECT_EQ(takeRun<kRunHasVector>(record, 8, 7).taken, 6);
  EXPECT_EQ(takeRun<kRunHasVector>(record, 8, 3).taken, 2);
  EXPECT_EQ(takeRun<kRunHasVector>(record, 8, 1).taken, 0);
  for (int32_t count : {1000, 7, 3, 1, 4, 5, 10}) {
    ASSERT_NO_FATAL_FAILURE(
        expectSameRuns(takeRunAvx2(record, 8, count), takeRun<false>(record, 8, count), record));
  }
  EXPECT_EQ(takeRun<kRunHasVector>(record, 9, 100).taken, 0);  // not on a blank
  std::string samples = record.substr(8);
  EXPECT_EQ(takeRun<kRunHasVector>("123456" + samples, 6, 100).taken, 0);  // too near the start
  EXPECT_EQ(takeRun<kRunHasVector>("1234567" + samples, 7, 100).taken, all.taken);
}

}  // namespace
}  // namespace textio
