// Every 32-bit pattern through the free-format REAL text: each finite value reads back with
// std::from_chars to itself and has the length of std::to_chars' shortest digits; where the digits
// differ, the value is an exact tie and ours is the larger. Threads: VANTOR_EXHAUSTIVE_THREADS
// (default 2). The differing values go, one hex bit pattern a line, to VANTOR_TIE_LIST if set.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

#include "shortest_digits_reference.h"

namespace textio {
namespace {

struct Slice {
  reference::Tally tally;
  std::vector<uint32_t> ties;
};

void runSlice(uint64_t begin, uint64_t end, Slice& slice) {
  for (uint64_t bits = begin; bits < end; ++bits) {
    uint64_t tiesBefore = slice.tally.ties;
    reference::checkShortest(static_cast<uint32_t>(bits), slice.tally);
    if (slice.tally.ties != tiesBefore) {
      slice.ties.push_back(static_cast<uint32_t>(bits));
    }
  }
}

TEST(ShortestDigitsExhaustive, EveryBitPattern) {
  const char* threadSetting = std::getenv("VANTOR_EXHAUSTIVE_THREADS");
  int threads = threadSetting != nullptr ? std::atoi(threadSetting) : 2;
  if (threads < 1) threads = 1;
  // Interleaved chunks keep the threads equally busy across the exponent range.
  constexpr uint64_t kChunk = uint64_t{1} << 24;
  constexpr uint64_t kTotal = uint64_t{1} << 32;
  std::vector<Slice> slices(static_cast<size_t>(threads));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([t, threads, &slices] {
      for (uint64_t start = kChunk * static_cast<uint64_t>(t); start < kTotal;
           start += kChunk * static_cast<uint64_t>(threads)) {
        Slice& slice = slices[static_cast<size_t>(t)];
        runSlice(start, start + kChunk, slice);
        // One line per chunk, so that a run cut short still says how far it got.
        std::printf("chunk %08llx done: thread %d has %llu failures, %llu ties so far\n",
                    static_cast<unsigned long long>(start), t,
                    static_cast<unsigned long long>(slice.tally.failures),
                    static_cast<unsigned long long>(slice.tally.ties));
        std::fflush(stdout);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();

  uint64_t checked = 0;
  uint64_t failures = 0;
  std::vector<uint32_t> ties;
  for (const Slice& slice : slices) {
    checked += slice.tally.checked;
    failures += slice.tally.failures;
    if (slice.tally.failures != 0) ADD_FAILURE() << slice.tally.firstFailure;
    ties.insert(ties.end(), slice.ties.begin(), slice.ties.end());
  }
  std::sort(ties.begin(), ties.end());
  // Ties by binary exponent of the magnitude, so the report shows where they lie.
  std::map<int, uint64_t> byExponent;
  for (uint32_t bits : ties) ++byExponent[static_cast<int>((bits >> 23) & 0xff) - 127];
  std::printf("%llu finite non-zero values, %llu failures, %llu ties (ours the larger digit)\n",
              static_cast<unsigned long long>(checked), static_cast<unsigned long long>(failures),
              static_cast<unsigned long long>(ties.size()));
  for (const auto& [exponent, count] : byExponent) {
    std::printf("  ties with magnitude in [2^%d, 2^%d): %llu\n", exponent, exponent + 1,
                static_cast<unsigned long long>(count));
  }
  if (const char* path = std::getenv("VANTOR_TIE_LIST")) {
    if (std::FILE* list = std::fopen(path, "w")) {
      for (uint32_t bits : ties) std::fprintf(list, "%08x\n", bits);
      std::fclose(list);
    }
  }
  EXPECT_EQ(failures, 0u);
  EXPECT_EQ(checked, (uint64_t{255} << 24) - 2);  // 2 * 255 * 2^23 finite, less the two zeros
}

}  // namespace
}  // namespace textio
