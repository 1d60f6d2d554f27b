// Rows rendered ahead on the second thread: every row comes out as rendering it in its own
// statement gives it, in order, whatever the ring's wrap-around, the consumer's pace or an
// early stop; and the tool's rows written that way reach the file as before.
#include "tool/row_rendering.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "textio/writing/record_writer.h"

namespace vantor {
namespace {

// The row as its own statement renders it.
std::string renderedAlone(const float* reals, int32_t count) {
  std::vector<unsigned char> room(textio::nearestIntegerRecordRoom(count));
  unsigned char* end = room.data() + room.size();
  unsigned char* first = textio::renderNearestIntegerRecord(end, reals, count);
  return std::string(reinterpret_cast<char*>(first), reinterpret_cast<char*>(end));
}

std::vector<float> randomRows(int32_t rowLength, int32_t rowCount, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> wide(-3e9f, 3e9f);
  std::uniform_int_distribution<int> small(0, 65535);
  std::vector<float> rows(static_cast<size_t>(rowLength) * rowCount);
  for (float& value : rows) {
    switch (random() % 8) {
      case 0:
        value = wide(random);
        break;
      case 1:
        value = static_cast<float>(small(random)) + 0.5f;
        break;
      case 2:
        value = -static_cast<float>(small(random));
        break;
      case 3:
        value = NAN;
        break;
      default:
        value = static_cast<float>(small(random));
        break;
    }
  }
  return rows;
}

struct Shape {
  int32_t rowLength;
  int32_t rowCount;
  int32_t takenBeforeStop;  // rows taken before the stop; rowCount for all of them
  bool slowConsumer;        // the main thread dawdles, so the ring fills and the thread sleeps
};

class RowRenderingTest : public testing::TestWithParam<Shape> {};

TEST_P(RowRenderingTest, RowsComeOutAsRenderedAlone) {
  const Shape shape = GetParam();
  std::vector<float> rows = randomRows(shape.rowLength, shape.rowCount, 17u + shape.rowCount);
  RowRendering rendering;
  ASSERT_TRUE(startRowRendering(rendering, rows.data(), shape.rowLength, shape.rowCount));
  for (int32_t row = 0; row < shape.takenBeforeStop; ++row) {
    if (shape.slowConsumer && row % 5 == 0) usleep(200);
    size_t length = 0;
    const unsigned char* text = takeRenderedRow(rendering, row, length);
    const float* reals = rows.data() + static_cast<size_t>(row) * shape.rowLength;
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(text), length),
              renderedAlone(reals, shape.rowLength))
        << "row " << row;
    releaseRenderedRow(rendering, row);
  }
  finishRowRendering(rendering);
  EXPECT_EQ(rendering.ring, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RowRenderingTest,
                         testing::Values(Shape{1, 1, 1, false}, Shape{1, 2, 2, false},
                                         Shape{7, 33, 33, true}, Shape{9, 1000, 1000, false},
                                         Shape{2200, 70, 70, true}, Shape{300, 64, 64, false},
                                         // stopped with the ring full and the thread asleep
                                         Shape{50, 500, 3, true},
                                         // stopped before a single row was taken
                                         Shape{50, 500, 0, false}));

TEST(RowRendering, RowsTooLongToRenderAheadAreLeftToTheirStatements) {
  std::vector<float> row(100'000, 1.0f);
  RowRendering rendering;
  EXPECT_EQ(textio::nearestIntegerRecordRoom(100'000), 0u);
  EXPECT_FALSE(startRowRendering(rendering, row.data(), 100'000, 1));
  EXPECT_FALSE(startRowRendering(rendering, row.data(), 0, 5));
}

TEST(RowRendering, SmallImagesAreNotWorthAThreadInTheReleaseBuild) {
  EXPECT_FALSE(rowsWorthRenderingAhead(2200, 1));
  EXPECT_FALSE(rowsWorthRenderingAhead(0, 2200));
  EXPECT_TRUE(rowsWorthRenderingAhead(2200, 2200));
}

}  // namespace
}  // namespace vantor
