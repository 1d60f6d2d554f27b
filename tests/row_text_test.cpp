// The two ways a mirrored row's items are rendered backwards: one at a time from any value, and
// eight at a time with SSE2 from values in 0..65535. Each is checked against the free-format
// integer text, and the two against each other on every value the vector form takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "textio/writing/integer_text.h"
#include "textio/writing/item_text_before.h"
#include "textio/writing/nearest_integer.h"
#include "textio/writing/row_text_sse2.h"

namespace textio {
namespace {

// Room for eight items of at most twelve characters, and the words stored before the first.
constexpr size_t kRoom = 8 + 8 * 12;

// The items of reals[0..7] as one at a time renders them: reals[0] rightmost.
std::string oneAtATime(const float* reals) {
  unsigned char buffer[kRoom];
  unsigned char* at = buffer + kRoom;
  for (int i = 0; i < 8; ++i) at = renderItemBefore(at, nearestInteger(reals[i]));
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

#if defined(__SSE2__)
std::string eightAtATime(const float* reals, bool& taken) {
  unsigned char buffer[kRoom];
  unsigned char* first = renderEightItemsBefore(buffer + kRoom, reals);
  taken = first != nullptr;
  if (!taken) return "";
  return std::string(reinterpret_cast<char*>(first), reinterpret_cast<char*>(buffer + kRoom));
}

// Every integer 0..65535, and the reals on both sides of each half, in groups of eight.
TEST(RowText, EightAtATimeMatchesOneAtATimeOnEverySixteenBitValue) {
  std::vector<float> reals;
  for (int value = 0; value < 65536; ++value) {
    float v = static_cast<float>(value);
    float halfBelow = value > 0 ? v - 0.5f : 0.5f;  // rounds away from zero, to v (or 1)
    reals.insert(reals.end(), {v, halfBelow, std::nextafter(v + 0.5f, 0.0f), v + 0.25f});
  }
  for (size_t first = 0; first + 8 <= reals.size(); first += 8) {
    bool taken = false;
    std::string eight = eightAtATime(&reals[first], taken);
    ASSERT_TRUE(taken) << reals[first];
    ASSERT_EQ(eight, oneAtATime(&reals[first])) << reals[first];
  }
}

// One value outside 0..65535 anywhere among the eight leaves them all to the one-at-a-time way.
TEST(RowText, EightAtATimeLeavesOtherValues) {
  const float kOutside[] = {-0.5f, 65535.5f, 65536.0f, -1.0f, NAN, INFINITY, -INFINITY, 3.0e9f};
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

}  // namespace
}  // namespace textio
