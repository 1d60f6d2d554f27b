// The integer run with AVX2, chosen at run time where the processor has it: the same samples as
// takeIntegerRun (integer_run.h) takes, with the same stops, the same count and the same
// position afterwards, but the window is sorted in two 32-byte halves and the samples are
// converted eight at a time. Where a window or the items left hold fewer than eight, it goes on
// four at a time as the SSE2 form does; everything the run does not take is left, as there, to
// the per-item paths.
#pragma once

#include "textio/samples/digit_runs_avx2.h"
#include "textio/samples/integer_run.h"
#include "textio/vector_support.h"

#if defined(VANTOR_AVX2_FORMS)
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace textio {
namespace integer_run_avx2 {

using namespace digit_runs_avx2;

VANTOR_AVX2_TARGET inline RunWindow classifyRunWindow(const unsigned char* text) {
  RunWindow window;
  for (int half = 0; half < 2; ++half) {
    __m256i chunk = halfOf(text, half);
    __m256i blanks = _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(' '));
    window.plain |= halfBits(_mm256_or_si256(digitBytes(chunk), blanks), half);
    window.blanks |= halfBits(blanks, half);
  }
  return window;
}

// The digit values of the next four samples whose ends are in `found`, the first after the blank
// at `blank`: one sample to a 64-bit lane, the last digit in the lane's top byte and zeros in
// front of the first. Their ends are taken out of `found`, and
// `blank` moves to the last.
VANTOR_AVX2_TARGET inline __m256i laneDigitsOfNextFour(const unsigned char* window, uint64_t& found,
                                                       uint64_t& blank) {
  uint64_t end0 = lowestBit(found);
  found &= found - 1;
  uint64_t end1 = lowestBit(found);
  found &= found - 1;
  uint64_t end2 = lowestBit(found);
  found &= found - 1;
  uint64_t end3 = lowestBit(found);
  found &= found - 1;
  __m256i digits = laneDigitsOfFourRuns(window, end0, end1, end2, end3, end0 - blank - 1,
                                        end1 - end0 - 1, end2 - end1 - 1, end3 - end2 - 1);
  blank = end3;
  return digits;
}

// The next eight samples of `found`, stored at `items`. Below 10^8, so the conversion rounds the
// exact value once, as the general path does.
VANTOR_AVX2_TARGET inline void convertNextEight(const unsigned char* window, uint64_t& found,
                                                uint64_t& blank, float* items) {
  __m256i first = laneDigitsOfNextFour(window, found, blank);
  __m256i second = laneDigitsOfNextFour(window, found, blank);
  _mm256_storeu_ps(items, _mm256_cvtepi32_ps(valuesOfEightRuns(first, second)));
}

// The next four samples of `found`, stored at `items`.
VANTOR_AVX2_TARGET inline void convertNextFour(const unsigned char* window, uint64_t& found,
                                               uint64_t& blank, float* items) {
  __m256i values =
      valuesOfLanes(laneDigitsOfNextFour(window, found, blank), _mm256_setzero_si256());
  _mm_storeu_ps(items, _mm_cvtepi32_ps(_mm_unpacklo_epi64(_mm256_castsi256_si128(values),
                                                          _mm256_extracti128_si256(values, 1))));
}

}  // namespace integer_run_avx2

// takeIntegerRun's contract, with AVX2.
VANTOR_AVX2_TARGET inline int32_t takeIntegerRunAvx2(const unsigned char* record, size_t length,
                                                     size_t& position, float* items,
                                                     int32_t count) {
  using namespace integer_run_avx2;
  float* next = items;
  int32_t left = count > 0 ? count / 4 * 4 : 0;
  while (left != 0 && position >= kRunReachBack && length - position >= kRunWindow) {
    const unsigned char* window = record + position;
    if (window[0] != ' ') break;
    uint64_t found = plainSampleEnds(classifyRunWindow(window));
    int32_t taken = std::min(static_cast<int32_t>(std::popcount(found)) / 4 * 4, left);
    if (taken == 0) break;
    uint64_t blank = 0;  // the blank before the next sample
    float* const windowEnd = next + taken;
    for (; windowEnd - next >= 8; next += 8) convertNextEight(window, found, blank, next);
    if (next != windowEnd) {
      convertNextFour(window, found, blank, next);
      next += 4;
    }
    left -= taken;
    position += blank;
  }
  return static_cast<int32_t>(next - items);
}

}  // namespace textio

#endif
