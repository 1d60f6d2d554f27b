// The decimal run with AVX2, chosen at run time where the processor has it: the same samples as
// takeDecimalRun (decimal_run.h) takes, with the same stops, the same count and the same
// position afterwards, but the window is sorted in two 32-byte halves and the samples are
// converted four at a time: the four whole parts and the four fractions as eight runs of
// digits, then four quotients in double. Where a window or the items left hold fewer than four,
// it goes on two at a time as the SSE2 form does. A quotient exactly halfway between two floats
// stops the run just before its sample, as there; everything the run does not take is left to
// the per-item paths.
#pragma once

#include "textio/samples/decimal_run.h"
#include "textio/samples/digit_runs_avx2.h"
#include "textio/vector_support.h"

#if defined(VANTOR_AVX2_FORMS)
#include <immintrin.h>

#include <bit>
#include <cstdint>

namespace textio {
namespace decimal_run_avx2 {

using namespace digit_runs_avx2;

VANTOR_AVX2_TARGET inline DecimalWindow classifyDecimalWindow(const unsigned char* text) {
  DecimalWindow window;
  for (int half = 0; half < 2; ++half) {
    __m256i chunk = halfOf(text, half);
    window.digits |= halfBits(digitBytes(chunk), half);
    window.blanks |= halfBits(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(' ')), half);
    window.points |= halfBits(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8('.')), half);
  }
  return window;
}

// Bit k set for each of the four quotients that lies exactly halfway between two floats: the 29
// bits below a float's last place are 1 then zeros, as quotientToFloat tells it.
VANTOR_AVX2_TARGET inline int halfwayQuotients(__m256d quotients) {
  const __m256i below = _mm256_set1_epi64x((int64_t{1} << 29) - 1);
  const __m256i half = _mm256_set1_epi64x(int64_t{1} << 28);
  __m256i same = _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_castpd_si256(quotients), below), half);
  return _mm256_movemask_pd(_mm256_castsi256_pd(same));
}

// The next four samples of `bits` after the blank at `blank`: stores their values at `items` up
// to the first whose quotient lies exactly halfway between two floats, and returns how many it
// stored. `blank` moves to the end of the last sample stored.
//
// Each quotient is whole x 10^k + fraction over 10^k, each operation rounding once, exactly as
// the SSE2 form computes it: the AVX2 forms are compiled without fused multiply-add, so the
// product and the sum cannot be joined into one rounding.
VANTOR_AVX2_TARGET inline int convertNextFourDecimals(const unsigned char* window,
                                                      DecimalSampleBits& bits, uint64_t& blank,
                                                      float* items) {
  SampleEnd a = takeSampleEnd(bits);
  SampleEnd b = takeSampleEnd(bits);
  SampleEnd c = takeSampleEnd(bits);
  SampleEnd d = takeSampleEnd(bits);
  const __m256i one = _mm256_set1_epi64x(1);
  __m256i ends = _mm256_set_epi64x(d.end, c.end, b.end, a.end);
  __m256i wholeEnds = _mm256_set_epi64x(d.wholeEnd, c.wholeEnd, b.wholeEnd, a.wholeEnd);
  __m256i before = _mm256_set_epi64x(c.end, b.end, a.end, blank);
  __m256i wholeDigits = _mm256_sub_epi64(_mm256_sub_epi64(wholeEnds, before), one);
  // No point: the whole digits end at the blank and there is no fraction.
  __m256i fractionDigits =
      _mm256_sub_epi64(_mm256_sub_epi64(_mm256_sub_epi64(ends, wholeEnds), one),
                       _mm256_cmpeq_epi64(ends, wholeEnds));
  __m256i wholes =
      laneDigitsOfFourRuns(window, a.wholeEnd, b.wholeEnd, c.wholeEnd, d.wholeEnd, wholeDigits);
  __m256i fractions = laneDigitsOfFourRuns(window, a.end, b.end, c.end, d.end, fractionDigits);
  __m256i runs = valuesOfEightRuns(wholes, fractions);
  __m256d powers = _mm256_i64gather_pd(kPowersOfTenBelow8, fractionDigits, 8);
  __m256d whole = _mm256_cvtepi32_pd(_mm256_castsi256_si128(runs));
  __m256d fraction = _mm256_cvtepi32_pd(_mm256_extracti128_si256(runs, 1));
  __m256d quotients = _mm256_div_pd(_mm256_add_pd(_mm256_mul_pd(whole, powers), fraction), powers);
  __m128 values = _mm256_cvtpd_ps(quotients);
  int halfway = halfwayQuotients(quotients);
  if (halfway == 0) {
    _mm_storeu_ps(items, values);
    blank = d.end;
    return 4;
  }
  int stored = std::countr_zero(static_cast<unsigned>(halfway));
  alignas(16) float four[4];
  _mm_store_ps(four, values);
  const uint64_t storedEnds[3] = {a.end, b.end, c.end};
  for (int k = 0; k < stored; ++k) items[k] = four[k];
  if (stored != 0) blank = storedEnds[stored - 1];
  return stored;
}

// The next two samples, as the SSE2 form converts them; the same contract as above.
VANTOR_AVX2_TARGET inline int convertNextTwoDecimals(const unsigned char* window,
                                                     DecimalSampleBits& bits, uint64_t& blank,
                                                     float* items) {
  TwoDecimals two = takeTwoDecimals(bits, blank);
  int stored = convertTwoDecimalsVector(window, two, items);
  if (stored != 0) blank = two.runEnds[stored == 2 ? 3 : 2];
  return stored;
}

}  // namespace decimal_run_avx2

// takeDecimalRun's contract, with AVX2.
VANTOR_AVX2_TARGET inline int32_t takeDecimalRunAvx2(const unsigned char* record, size_t length,
                                                     size_t& position, float* items,
                                                     int32_t count) {
  using namespace decimal_run_avx2;
  float* next = items;
  float* const last = items + (count > 0 ? count / 2 * 2 : 0);  // the end of the last pair
  while (next != last && position >= kDecimalRunReachBack && length - position >= kRunWindow) {
    const unsigned char* window = record + position;
    if (window[0] != ' ') break;
    DecimalSampleBits bits = plainDecimalSampleEnds(classifyDecimalWindow(window));
    int ends = std::popcount(bits.ends);
    uint64_t blank = 0;  // the blank before the next sample
    for (; ends >= 2 && next != last; ends -= 4) {
      bool four = ends >= 4 && last - next >= 4;
      int wanted = four ? 4 : 2;
      int stored = four ? convertNextFourDecimals(window, bits, blank, next)
                        : convertNextTwoDecimals(window, bits, blank, next);
      next += stored;
      if (stored != wanted) {
        position += blank;
        return static_cast<int32_t>(next - items);
      }
      if (!four) break;
    }
    if (blank == 0) break;
    position += blank;
  }
  return static_cast<int32_t>(next - items);
}

}  // namespace textio

#endif
