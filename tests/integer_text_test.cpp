// Integer text: digit counts at every power of ten, and the text against std::to_chars.
#include "textio/writing/integer_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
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

// The table of four-character texts, recomputed with the standard library.
TEST(IntegerText, FourDigitTable) {
  for (uint32_t value = 0; value < 10'000; ++value) {
    char padded[5];
    std::snprintf(padded, sizeof padded, "%04u", value);
    uint32_t text = kFourDigitTexts[value];
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(&text), 4), padded) << value;
  }
}

std::string eightDigitString(uint32_t value) {
  size_t length = 0;
  uint64_t text = eightDigitText(value, length);
  EXPECT_GE(length, 1u);
  EXPECT_LE(length, 8u);
  return std::string(reinterpret_cast<const char*>(&text), length);
}

// The word form of the row writer: every value up to 10^5, every power of ten and its
// neighbours up to the limit, and a sample of the rest.
TEST(IntegerText, EightDigitWords) {
  if constexpr (std::endian::native != std::endian::little) GTEST_SKIP();
  for (uint32_t value = 0; value < 100'000; ++value) {
    ASSERT_EQ(eightDigitString(value), standardText(value));
  }
  for (uint32_t power = 10; power <= kEightDigitLimit; power *= 10) {
    for (uint32_t value : {power - 1, power, power + 1}) {
      if (value < kEightDigitLimit) {
        EXPECT_EQ(eightDigitString(value), standardText(value));
      }
    }
  }
  std::mt19937 random(8);
  for (int i = 0; i < 1'000'000; ++i) {
    uint32_t value = random() % kEightDigitLimit;
    ASSERT_EQ(eightDigitString(value), standardText(value));
  }
}

}  // namespace
}  // namespace textio
