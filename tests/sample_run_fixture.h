// What a run of plain samples (the integer run or the decimal run) leaves behind: how many
// samples it took, where it then stands, and its items, with four spare places beyond the count
// that it must leave as they were; and the checks that the vector and the portable form of a run
// leave the same, and that nothing is stored beyond the samples taken.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace textio {

inline constexpr float kUnstoredItem = -1.0f;

struct RunResult {
  int32_t taken;
  size_t position;
  std::vector<float> items;
};

// `take` has the shape of takeIntegerRun and takeDecimalRun.
template <typename Take>
RunResult takeRunWith(Take take, const std::string& record, size_t position, int32_t count) {
  RunResult result{0, position, std::vector<float>(static_cast<size_t>(count) + 4, kUnstoredItem)};
  const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
  result.taken = take(bytes, record.size(), result.position, result.items.data(), count);
  return result;
}

// Call through ASSERT_NO_FATAL_FAILURE, so that a failure ends the test.
inline void expectSameRuns(const RunResult& vector, const RunResult& portable,
                           const std::string& record) {
  ASSERT_EQ(vector.taken, portable.taken) << record;
  ASSERT_EQ(vector.position, portable.position) << record;
  ASSERT_EQ(vector.items, portable.items) << record;
}

// Call through ASSERT_NO_FATAL_FAILURE, so that a failure ends the test.
inline void expectNothingStoredBeyondTheTaken(const RunResult& run) {
  for (size_t k = static_cast<size_t>(run.taken); k < run.items.size(); ++k) {
    ASSERT_EQ(run.items[k], kUnstoredItem);
  }
}

}  // namespace textio
