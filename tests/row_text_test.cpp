// The ways a mirrored row's items are rendered backwards: one at a time from any value, and eight
// at a time with SSE2 or sixteen at a time with AVX2 from values in 0..65535. One at a time is
// checked against the free-format integer text, and each vector form against it on every value
// the vector form takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "textio/rows/item_text_before.h"
#include "textio/rows/row_text_avx2.h"
#include "textio/rows/row_text_sse2.h"
#include "textio/vector_support.h"
#include "textio/writing/integer_text.h"
#include "textio/writing/nearest_integer.h"

namespace textio {
namespace {

// Room for sixteen items of at most twelve characters, and the words stored before the first.
constexpr size_t kRoom = 16 + 16 * 12;

// The items of reals[0..count-1] as one at a time renders them: reals[0] rightmost.
std::string oneAtATime(const float* reals, int count = 8) {
  unsigned char buffer[kRoom];
  unsigned char* at = buffer + kRoom;
  for (int i = 0; i < count; ++i) at = renderItemBefore(at, nearestInteger(reals[i]));
  return std::string(reinterpret_cast<char*>(at), reinterpret_cast<char*>(buffer + kRoom));
}

// The same items as the free-format text of each integer after a blank.
std::string asIntegerText(const float* reals) {
  std::string text;
  for (int i = 7; i >= 0; --i) {
    int32_t value = nearestInteger(reals[i]);
    char digits[12];
    size_t length = integerTextLength(value);
    renderIntegerText(digits, length, value);
    text += ' ';
    text.append(digits, length);
  }
  return text;
}

TEST(RowText, OneAtATimeGivesTheIntegerText) {
  const float kValues[] = {0.0f,          -0.0f,          0.5f,        -0.5f,       9.0f,
                           10.0f,         99.5f,          65535.5f,    99999999.0f, 100000000.0f,
                           2147483520.0f, -2147483648.0f, NAN,         INFINITY,    -INFINITY,
                           -1.0e20f,      -7.25f,         12345678.0f, 1234567.0f,  7.0f};
  for (size_t first = 0; first + 8 <= std::size(kValues); first += 4) {
    EXPECT_EQ(oneAtATime(kValues + first), asIntegerText(kValues + first)) << first;
  }
}

// Every integer 0..65535, and the reals on both sides of each half: v - 0.5 rounds away from
// zero to v, the real just below v + 0.5 down to v.
[[maybe_unused]] std::vector<float> everySixteenBitValue() {
  std::vector<float> reals;
  for (int value = 0; value < 65536; ++value) {
    float v = static_cast<float>(value);
    float halfBelow = value > 0 ? v - 0.5f : 0.5f;  // rounds away from zero, to v (or 1)
    reals.insert(reals.end(), {v, halfBelow, std::nextafter(v + 0.5f, 0.0f), v + 0.25f});
  }
  // The reals between -0.5 and 0 round to 0, the largest below 0.5 too.
  reals.insert(reals.end(), {-0.0f, std::nextafter(-0.5f, 0.0f), -0.25f, std::nextafter(0.5f, 0.0f),
                             std::nextafter(65535.5f, 0.0f), 65534.5f, 0.75f, 1.5f});
  return reals;
}

// What a renderer of a group of items (eight or sixteen at a time) leaves before the end of a
// buffer; `taken` false and nothing when it leaves the group to the one-at-a-time way.
template <typename Render>
[[maybe_unused]] std::string renderedGroup(Render render, const float* reals, bool& taken) {
  unsigned char buffer[kRoom];
  unsigned char* first = render(buffer + kRoom, reals);
  taken = first != nullptr;
  if (!taken) return "";
  return std::string(reinterpret_cast<char*>(first), reinterpret_cast<char*>(buffer + kRoom));
}

// Values outside 0..65535 and the reals nearest to the range's ends that round outside it.
[[maybe_unused]] constexpr float kOutside[] = {-0.5f,   65535.5f, 65536.0f,  -1.0f,
                                               NAN,     INFINITY, -INFINITY, 3.0e9f,
                                               -3.0e9f, 1.0e20f,  -0.75f,    65537.25f};

#if defined(__SSE2__)
std::string eightAtATime(const float* reals, bool& taken) {
  return renderedGroup(renderEightItemsBefore, reals, taken);
}

TEST(RowText, EightAtATimeMatchesOneAtATimeOnEverySixteenBitValue) {
  const std::vector<float> reals = everySixteenBitValue();
  for (size_t first = 0; first + 8 <= reals.size(); first += 8) {
    bool taken = false;
    std::string eight = eightAtATime(&reals[first], taken);
    ASSERT_TRUE(taken) << reals[first];
    ASSERT_EQ(eight, oneAtATime(&reals[first])) << reals[first];
  }
}

// One value outside 0..65535 anywhere among the eight leaves them all to the one-at-a-time way.
TEST(RowText, EightAtATimeLeavesOtherValues) {
  for (float outside : kOutside) {
    for (int place = 0; place < 8; ++place) {
      float reals[8] = {1, 22, 333, 4444, 55555, 6, 0, 65535};
      reals[place] = outside;
      bool taken = true;
      eightAtATime(reals, taken);
      EXPECT_FALSE(taken) << outside << " at " << place;
    }
  }
}
#endif

#if defined(VANTOR_AVX2_FORMS)
bool processorHasAvx2() {
  allowAvx2(true);
  return avx2InUse();
}

std::string sixteenAtATime(const float* reals, bool& taken) {
  return renderedGroup(renderSixteenItemsBefore, reals, taken);
}

// Every value in each of the sixteen places, with every width beside it: the groups start at
// every fifth real, so a value meets neighbours of each length on both sides.
TEST(RowText, SixteenAtATimeMatchesOneAtATimeOnEverySixteenBitValue) {
  if (!processorHasAvx2()) GTEST_SKIP() << "the processor has no AVX2";
  const std::vector<float> reals = everySixteenBitValue();
  for (size_t first = 0; first + 16 <= reals.size(); first += 5) {
    bool taken = false;
    std::string sixteen = sixteenAtATime(&reals[first], taken);
    ASSERT_TRUE(taken) << reals[first];
    ASSERT_EQ(sixteen, oneAtATime(&reals[first], 16)) << reals[first];
  }
}

// Each width in every pair of neighbouring places, and the pairs' texts joined at every width.
TEST(RowText, SixteenAtATimeJoinsEveryPairOfWidths) {
  if (!processorHasAvx2()) GTEST_SKIP() << "the processor has no AVX2";
  const float kWidths[] = {7.0f, 42.0f, 512.0f, 9999.0f, 65535.0f, 0.0f};
  for (float right : kWidths) {
    for (float left : kWidths) {
      for (int place = 0; place + 1 < 16; ++place) {
        float reals[16] = {3,    14,    159, 2653, 58979, 3,    23, 846,
                           2643, 38327, 9,   50,   288,   4197, 1,  69};
        reals[place] = right;
        reals[place + 1] = left;
        bool taken = false;
        std::string sixteen = sixteenAtATime(reals, taken);
        ASSERT_TRUE(taken);
        ASSERT_EQ(sixteen, oneAtATime(reals, 16)) << right << " " << left << " at " << place;
      }
    }
  }
}

// One value outside 0..65535 anywhere among the sixteen leaves them all to the other forms, and
// nothing is written.
TEST(RowText, SixteenAtATimeLeavesOtherValues) {
  if (!processorHasAvx2()) GTEST_SKIP() << "the processor has no AVX2";
  for (float outside : kOutside) {
    for (int place = 0; place < 16; ++place) {
      float reals[16] = {1, 22, 333, 4444, 55555, 6,     0, 65535,
                         7, 88, 999, 1000, 10000, 65534, 5, 9};
      reals[place] = outside;
      unsigned char buffer[kRoom];
      std::memset(buffer, '#', sizeof buffer);
      EXPECT_EQ(renderSixteenItemsBefore(buffer + kRoom, reals), nullptr)
          << outside << " at " << place;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), kRoom), std::string(kRoom, '#'));
    }
  }
}
#endif

}  // namespace
}  // namespace textio
