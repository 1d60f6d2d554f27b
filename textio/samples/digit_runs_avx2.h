// What the AVX2 runs (integer_run_avx2.h, decimal_run_avx2.h) share: the values of four or eight
// runs of up to eight digits at once, each run given by where it ends and how many digits it
// has, as valuesOfFourDigitRuns (integer_run.h) makes four with SSE2.
#pragma once

#include "textio/samples/integer_run.h"
#include "textio/vector_support.h"

#if defined(VANTOR_AVX2_FORMS)
#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace textio {
namespace digit_runs_avx2 {

// The window sorting's two steps, for the 32-byte halves of a 64-character window: which bytes
// are decimal digits, and the bits of a comparison placed as the half's characters.
VANTOR_AVX2_TARGET inline __m256i digitBytes(__m256i chunk) {
  // A digit's offset from '0', taken as unsigned, is at most 9: then max(offset, 9) is 9.
  const __m256i nine = _mm256_set1_epi8(9);
  __m256i offsets = _mm256_sub_epi8(chunk, _mm256_set1_epi8('0'));
  return _mm256_cmpeq_epi8(_mm256_max_epu8(offsets, nine), nine);
}

VANTOR_AVX2_TARGET inline uint64_t halfBits(__m256i matches, int half) {
  return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(matches))} << (32 * half);
}

VANTOR_AVX2_TARGET inline __m256i halfOf(const unsigned char* text, int half) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 32 * half));
}

// The eight characters that end just before `end`: a sample's digits and what stands before them.
VANTOR_AVX2_TARGET inline long long eightBefore(const unsigned char* window, uint64_t end) {
  long long text;
  std::memcpy(&text, window + end - 8, sizeof text);
  return text;
}

VANTOR_AVX2_TARGET inline long long laneMask(uint64_t digits) {
  return static_cast<long long>(kLaneDigitMasks[digits]);
}

// The eight characters before each of four offsets of the window, one to a 64-bit lane. The
// offsets come as separate values so that they stay in registers: written to memory and read
// back at once, each read would wait for the writes.
VANTOR_AVX2_TARGET inline __m256i eightBeforeEach(const unsigned char* window, uint64_t end0,
                                                  uint64_t end1, uint64_t end2, uint64_t end3) {
  return _mm256_set_epi64x(eightBefore(window, end3), eightBefore(window, end2),
                           eightBefore(window, end1), eightBefore(window, end0));
}

// The digit values of runs of digits that end the lanes of `text`, the last digit in the lane's
// top byte, with zeros in front of the first: the bytes `keep` keeps, less '0'. The characters
// masked off become 0 and stay 0.
VANTOR_AVX2_TARGET inline __m256i laneDigits(__m256i text, __m256i keep) {
  return _mm256_subs_epu8(_mm256_and_si256(text, keep), _mm256_set1_epi8('0'));
}

// The digit values of four runs of digits, one to a 64-bit lane, as laneDigitsOfTwo lays out
// two: run k ends just before offset endK of the window and has lengthK digits (0 to 8).
VANTOR_AVX2_TARGET inline __m256i laneDigitsOfFourRuns(const unsigned char* window, uint64_t end0,
                                                       uint64_t end1, uint64_t end2, uint64_t end3,
                                                       uint64_t length0, uint64_t length1,
                                                       uint64_t length2, uint64_t length3) {
  return laneDigits(eightBeforeEach(window, end0, end1, end2, end3),
                    _mm256_set_epi64x(laneMask(length3), laneMask(length2), laneMask(length1),
                                      laneMask(length0)));
}

// The same, with the four lengths as the 64-bit lanes of `lengths`: a run of n digits keeps the
// top n bytes of its lane, all ones shifted up by 64 - 8n (by 64, to nothing, for n = 0).
VANTOR_AVX2_TARGET inline __m256i laneDigitsOfFourRuns(const unsigned char* window, uint64_t end0,
                                                       uint64_t end1, uint64_t end2, uint64_t end3,
                                                       __m256i lengths) {
  __m256i dropped = _mm256_sub_epi64(_mm256_set1_epi64x(64), _mm256_slli_epi64(lengths, 3));
  return laneDigits(eightBeforeEach(window, end0, end1, end2, end3),
                    _mm256_sllv_epi64(_mm256_set1_epi64x(-1), dropped));
}

// Pairs of digits, then fours, then the whole eight, in 16-bit lanes within the 128-bit halves,
// as valuesOfFourDigitRuns does: the values of the lanes of `first` and `second` in the order
// first 0, 1, second 0, 1, first 2, 3, second 2, 3.
VANTOR_AVX2_TARGET inline __m256i valuesOfLanes(__m256i first, __m256i second) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i tenAndOne = _mm256_set1_epi32(10 | (1 << 16));
  const __m256i hundredAndOne = _mm256_set1_epi32(100 | (1 << 16));
  const __m256i tenThousandAndOne = _mm256_set1_epi32(10000 | (1 << 16));
  __m256i pairsA = _mm256_madd_epi16(_mm256_unpacklo_epi8(first, zero), tenAndOne);
  __m256i pairsB = _mm256_madd_epi16(_mm256_unpackhi_epi8(first, zero), tenAndOne);
  __m256i pairsC = _mm256_madd_epi16(_mm256_unpacklo_epi8(second, zero), tenAndOne);
  __m256i pairsD = _mm256_madd_epi16(_mm256_unpackhi_epi8(second, zero), tenAndOne);
  __m256i foursAB = _mm256_madd_epi16(_mm256_packs_epi32(pairsA, pairsB), hundredAndOne);
  __m256i foursCD = _mm256_madd_epi16(_mm256_packs_epi32(pairsC, pairsD), hundredAndOne);
  return _mm256_madd_epi16(_mm256_packs_epi32(foursAB, foursCD), tenThousandAndOne);
}

// The values of the four runs of `first` and then the four of `second`, in that order.
VANTOR_AVX2_TARGET inline __m256i valuesOfEightRuns(__m256i first, __m256i second) {
  // 64-bit lanes 0, 2, 1, 3 of valuesOfLanes' order.
  return _mm256_permute4x64_epi64(valuesOfLanes(first, second), 0xD8);
}

}  // namespace digit_runs_avx2
}  // namespace textio

#endif
