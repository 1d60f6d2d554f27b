// The eight-at-a-time digit scan against a digit-by-digit reading, on every count of leading
// digits followed by every byte value, and on random chunks.
#include "textio/samples/eight_digits.h"

#include <cstring>
#include <random>
#include <string>

#include "gtest/gtest.h"

namespace {

// memcpy reads the eight bytes as one word without depending on the array's alignment.
uint64_t chunkOf(const unsigned char (&bytes)[8]) {
  uint64_t chunk;
  std::memcpy(&chunk, bytes, sizeof chunk);
  return chunk;
}

// Any byte after the digits, however it carries or borrows, leaves the count and value alone.
TEST(EightDigits, EveryByteAfterEveryDigitCount) {
  // Counts run to 7 only, since an eight-digit chunk has no byte after its digits; the random test
  // covers a count of 8.
  for (int count = 0; count < 8; ++count) {
    for (int after = 0; after < 256; ++after) {
      if (after >= '0' && after <= '9') continue;
      unsigned char bytes[8];
      uint32_t expected = 0;
      for (int i = 0; i < count; ++i) {
        // The digits vary by place: for a count of 3 they are 9, 2, 5, so the expected value is
        // 925.
        bytes[i] = static_cast<unsigned char>('9' - (i * 7) % 10);
        expected = expected * 10 + static_cast<uint32_t>(bytes[i] - '0');
      }
      // Bytes past the stop are the after byte XOR their offset, so some of them may be digits,
      // which must not count once a non-digit came first.
      for (int i = count; i < 8; ++i) bytes[i] = static_cast<unsigned char>(after ^ (i - count));
      bytes[count] = static_cast<unsigned char>(after);
      uint64_t chunk = chunkOf(bytes);
      ASSERT_EQ(textio::countLeadingDigits(chunk), count) << "byte " << after;
      if (count > 0) {
        ASSERT_EQ(textio::valueOfLeadingDigits(chunk, count), expected);
      }
    }
  }
}

TEST(EightDigits, RandomChunks) {
  std::mt19937_64 random(20261215);
  for (int trial = 0; trial < 1'000'000; ++trial) {
    unsigned char bytes[8];
    // The count is drawn from 0 to 8, so a chunk of eight digits also occurs.
    int count = static_cast<int>(random() % 9);
    uint32_t expected = 0;
    for (int i = 0; i < 8; ++i) {
      bytes[i] = i < count ? static_cast<unsigned char>('0' + random() % 10)
                           : static_cast<unsigned char>(random());
    }
    // A random byte at the stop that happens to be a digit would lengthen the run, so it becomes
    // '.'.
    if (count < 8 && bytes[count] >= '0' && bytes[count] <= '9') bytes[count] = '.';
    for (int i = 0; i < count; ++i) expected = expected * 10 + (bytes[i] - '0');
    uint64_t chunk = chunkOf(bytes);
    ASSERT_EQ(textio::countLeadingDigits(chunk), count);
    if (count > 0) {
      ASSERT_EQ(textio::valueOfLeadingDigits(chunk, count), expected);
    }
  }
}

TEST(EightDigits, SkipDigitsStopsAtTheEnd) {
  // Nineteen digits, an x at index 19, then two more digits.
  const std::string text = "0123456789012345678x12";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // The scan stops at the x, stops at the given end even among digits, stays put when started on
  // the x, and from 20 runs to the text's end.
  EXPECT_EQ(textio::skipDigits(bytes, 0, text.size()), 19u);
  EXPECT_EQ(textio::skipDigits(bytes, 0, 17), 17u);
  EXPECT_EQ(textio::skipDigits(bytes, 19, text.size()), 19u);
  EXPECT_EQ(textio::skipDigits(bytes, 20, text.size()), text.size());
}

}  // namespace
