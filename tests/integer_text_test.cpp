// Integer text: digit counts at every power of ten, and the text against std::to_chars.
#include "textio/integer_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>

namespace textio {
namespace {

std::string text(int32_t value) {
  char room[16];
  size_t length = integerTextLength(value);
  renderIntegerText(room, length, value);
  return std::string(room, length);
}

std::string standardText(int64_t value) {
  char room[24];
  return std::string(room, std::to_chars(room, room + sizeof room, value).ptr);
}

TEST(IntegerText, DigitCountAtPowersOfTen) {
  EXPECT_EQ(decimalDigitCount(0), 1);
  uint64_t power = 1;
  for (int digits = 1; digits <= 10; ++digits, power *= 10) {
    EXPECT_EQ(decimalDigitCount(static_cast<uint32_t>(power)), digits) << power;
    if (power > 1) {
      EXPECT_EQ(decimalDigitCount(static_cast<uint32_t>(power - 1)), digits - 1);
    }
  }
  EXPECT_EQ(decimalDigitCount(UINT32_MAX), 10);
}

TEST(IntegerText, Extremes) {
  for (int32_t value : {0, 7, -7, 10, 99, 100, -100, 65535, INT32_MAX, INT32_MIN, INT32_MIN + 1}) {
    EXPECT_EQ(text(value), standardText(value));
  }
}

TEST(IntegerText, SampledAgainstStandardLibrary) {
  std::mt19937 random(7);
  for (int i = 0; i < 1'000'000; ++i) {
    int32_t value = static_cast<int32_t>(random()) >> (i % 32);
    ASSERT_EQ(text(value), standardText(value));
  }
}

}  // namespace
}  // namespace textio
