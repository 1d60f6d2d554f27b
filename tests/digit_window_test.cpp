// The non-digit bits of sixty-four characters, against a plain test of each character.
#include "textio/samples/digit_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace textio {
namespace {

uint64_t plainNonDigitBits(const unsigned char* text) {
  uint64_t bits = 0;
  for (size_t i = 0; i < kDigitWindow; ++i) {
    if (text[i] < '0' || text[i] > '9') bits |= uint64_t{1} << i;
  }
  return bits;
}

// Every byte value at every place, among digits; then random mixes, digits made common.
TEST(DigitWindow, NonDigitBits) {
  unsigned char text[kDigitWindow];
  for (size_t place = 0; place < kDigitWindow; ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      for (size_t i = 0; i < kDigitWindow; ++i) text[i] = static_cast<unsigned char>('0' + i % 10);
      text[place] = static_cast<unsigned char>(byte);
      ASSERT_EQ(nonDigitBits(text), plainNonDigitBits(text)) << place << ' ' << byte;
    }
  }
  std::mt19937 random(64);
  for (int round = 0; round < 100'000; ++round) {
    for (unsigned char& c : text) {
      unsigned pick = random() % 512;
      c = static_cast<unsigned char>(pick < 256 ? pick : '0' + pick % 10);
    }
    ASSERT_EQ(nonDigitBits(text), plainNonDigitBits(text));
  }
}

}  // namespace
}  // namespace textio
