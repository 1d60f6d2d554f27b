// F8.3 and F10.3 for every float of magnitude in [2^-12, 2^20), both signs, against the 128-bit
// reference: every rounding half at three places, every carry, and both fields' overflow bounds
// (10^4 and 10^6) lie in that range; below it everything rounds to zero, above it both fields
// overflow. Threads: VANTOR_EXHAUSTIVE_THREADS (default 2).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fixed_field_reference.h"
#include "textio/writing/fixed_field.h"

namespace textio {
namespace {

constexpr uint32_t kFirstBits = (127u - 12u) << 23;  // 2^-12
constexpr uint32_t kEndBits = (127u + 20u) << 23;    // 2^20

struct Slice {
  uint64_t checked = 0;
  uint64_t mismatches = 0;
  std::string first;
};

void runSlice(uint32_t begin, uint32_t end, Slice& slice) {
  char field[10];
  for (uint32_t magnitude = begin; magnitude < end; ++magnitude) {
    for (uint32_t sign : {0u, 0x8000'0000u}) {
      float x = std::bit_cast<float>(magnitude | sign);
      for (int width : {8, 10}) {
        ++slice.checked;
        renderFixedField(x, width, 3, field);
        std::string expected = reference::fixedField(x, width);
        if (expected.compare(0, std::string::npos, field, static_cast<size_t>(width)) != 0 &&
            slice.mismatches++ == 0) {
          slice.first = std::to_string(magnitude | sign) + " F" + std::to_string(width) +
                        ".3: " + std::string(field, static_cast<size_t>(width)) + " vs " + expected;
        }
      }
    }
  }
}

TEST(FixedFieldExhaustive, F8p3AndF10p3OverTheRoundingRange) {
  const char* threadSetting = std::getenv("VANTOR_EXHAUSTIVE_THREADS");
  int threads = threadSetting != nullptr ? std::atoi(threadSetting) : 2;
  if (threads < 1) threads = 1;
  constexpr uint32_t kChunk = 1u << 20;
  std::vector<Slice> slices(static_cast<size_t>(threads));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([t, threads, &slices] {
      for (uint32_t start = kFirstBits + kChunk * static_cast<uint32_t>(t); start < kEndBits;
           start += kChunk * static_cast<uint32_t>(threads)) {
        runSlice(start, start + kChunk, slices[static_cast<size_t>(t)]);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  uint64_t checked = 0;
  for (const Slice& slice : slices) {
    checked += slice.checked;
    EXPECT_EQ(slice.mismatches, 0u) << slice.first;
  }
  EXPECT_EQ(checked, uint64_t{kEndBits - kFirstBits} * 4);
}

}  // namespace
}  // namespace textio
