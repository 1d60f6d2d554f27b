// Sixteen items of a row at once with AVX2, for processors that have it (avx2InUse): the nearest
// integers of sixteen reals and their free-format text, rendered backwards as renderItemBefore
// renders them one at a time (reals[0] rightmost, ending at `end`).
//
// It takes sixteen reals whose nearest integers all lie in 0..65535, the samples of 8-bit and
// 16-bit images; for any other sixteen it writes nothing and returns nullptr, and the caller
// leaves them to the eight-at-a-time form (row_text_sse2.h) and to renderItemBefore. Rounding is
// nearestInteger's, done in single precision: the reals in range are decided by comparison
// before any conversion, and within it truncation and the exact fraction give the same integer
// as adding a half in double. The digits are split in sixteen 16-bit lanes; each value becomes
// one word of eight characters, digits on the right and blanks on the left, and the words of two
// neighbouring items are joined into sixteen bytes that hold both texts one after the other, so
// a row takes one store per two items.
//
// Every function here is compiled for AVX2 whatever the build's target, so that it inlines into
// the record loop that carries the same attribute; nothing here may run before avx2InUse says so.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace textio {
namespace row_text_avx2 {

// The reals whose nearest integer lies in 0..65535 are those strictly between -0.5 and 65535.5,
// both exact in single precision; NaN fails both ordered comparisons.
__attribute__((target("avx2"))) inline __m256 inSixteenBitRange(__m256 reals) {
  __m256 above = _mm256_cmp_ps(reals, _mm256_set1_ps(-0.5f), _CMP_GT_OQ);
  __m256 below = _mm256_cmp_ps(reals, _mm256_set1_ps(65535.5f), _CMP_LT_OQ);
  return _mm256_and_ps(above, below);
}

// Nearest integers of eight reals in range, halves away from zero. Truncation and the remainder
// are both exact (the remainder of a real below 2^16 has at most 24 significant bits); adding a
// half in single precision instead would round 0.49999997 up to 1. A real in (-0.5, 0) truncates
// to -0 with a remainder below a half, which converts to 0.
__attribute__((target("avx2"))) inline __m256i nearestIntegersInRange(__m256 reals) {
  __m256 whole = _mm256_round_ps(reals, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  __m256 roundsUp = _mm256_cmp_ps(_mm256_sub_ps(reals, whole), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
  return _mm256_cvttps_epi32(_mm256_add_ps(whole, _mm256_and_ps(roundsUp, _mm256_set1_ps(1.0f))));
}

// x / d for 16-bit lanes by multiplying with a rounded-up reciprocal; the constants are exact
// for every x the callers pass (x below 65536 for 10,000, below 10,000 for the others), which
// the tests check by rendering every value.
__attribute__((target("avx2"))) inline __m256i tenThousandths(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_srli_epi16(x, 4), _mm256_set1_epi16(839)), 3);
}
__attribute__((target("avx2"))) inline __m256i thousandths(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(8389)), 7);
}
__attribute__((target("avx2"))) inline __m256i hundredths(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(5243)), 3);
}
__attribute__((target("avx2"))) inline __m256i tenths(__m256i x) {
  return _mm256_mulhi_epu16(x, _mm256_set1_epi16(6554));
}
__attribute__((target("avx2"))) inline __m256i timesTen(__m256i x) {
  return _mm256_mullo_epi16(x, _mm256_set1_epi16(10));
}

// All ones in the 16-bit lanes whose value, given as value - 32768, is at least `threshold`.
__attribute__((target("avx2"))) inline __m256i atLeast(__m256i biased, int threshold) {
  return _mm256_cmpgt_epi16(biased, _mm256_set1_epi16(static_cast<int16_t>(threshold - 1 - 32768)));
}

// The low byte of 16-bit lane `lane` of each 128-bit half, in every byte of that half.
__attribute__((target("avx2"))) inline __m256i laneInEveryByte(__m256i x, int lane) {
  return _mm256_shuffle_epi8(x, _mm256_set1_epi8(static_cast<char>(2 * lane)));
}

// Two characters in a 16-bit lane: `first` in the low byte, `second` in the high one.
__attribute__((target("avx2"))) inline __m256i characterPair(__m256i first, __m256i second) {
  return _mm256_add_epi16(first, _mm256_slli_epi16(second, 8));
}

// Each 128-bit half of `words` holds the words of two neighbouring items, the right one (whose
// text ends the pair) in the low eight bytes. The result's half holds the left item's text ending
// where the right one's begins, and the right one's text ending at the half's last byte: with w
// the right item's width, byte p is the right word's byte p - 8 when p >= 16 - w, else the left
// word's byte p + w - 8, which the shuffle finds at p + w. Every source place lies in 0..15. The
// bytes below the left item's text are its word's blanks; the pair to the left writes over them.
__attribute__((target("avx2"))) inline __m256i joinedPairs(__m256i words, __m256i rightWidths) {
  const __m256i place = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1,
                                         2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m256i inRight = _mm256_cmpgt_epi8(_mm256_add_epi8(place, rightWidths), _mm256_set1_epi8(15));
  __m256i shift = _mm256_blendv_epi8(rightWidths, _mm256_set1_epi8(-8), inRight);
  return _mm256_shuffle_epi8(words, _mm256_add_epi8(place, shift));
}

}  // namespace row_text_avx2

__attribute__((target("avx2"))) inline unsigned char* renderSixteenItemsBefore(unsigned char* end,
                                                                               const float* reals) {
  using namespace row_text_avx2;
  __m256 lowReals = _mm256_loadu_ps(reals);
  __m256 highReals = _mm256_loadu_ps(reals + 8);
  __m256 inRange = _mm256_and_ps(inSixteenBitRange(lowReals), inSixteenBitRange(highReals));
  if (_mm256_movemask_ps(inRange) != 0xFF) return nullptr;

  // Sixteen 16-bit lanes; the pack works within 128-bit halves, so the lanes hold items
  // 0-3, 8-11 | 4-7, 12-15. Nothing below depends on the order until the stores.
  __m256i value =
      _mm256_packus_epi32(nearestIntegersInRange(lowReals), nearestIntegersInRange(highReals));
  // Signed compares of value - 32768 stand for unsigned ones, which AVX2 lacks.
  __m256i biased = _mm256_xor_si256(value, _mm256_set1_epi16(static_cast<int16_t>(0x8000)));
  __m256i has2 = atLeast(biased, 10);
  __m256i has3 = atLeast(biased, 100);
  __m256i has4 = atLeast(biased, 1000);
  __m256i has5 = atLeast(biased, 10000);

  // The five digits d5 (ten thousands) .. d1 (units).
  __m256i d5 = tenThousandths(value);
  __m256i rest = _mm256_sub_epi16(value, _mm256_mullo_epi16(d5, _mm256_set1_epi16(10000)));
  __m256i d4 = thousandths(rest);
  __m256i q3 = hundredths(rest);
  __m256i q2 = tenths(rest);
  __m256i d3 = _mm256_sub_epi16(q3, timesTen(d4));
  __m256i d2 = _mm256_sub_epi16(q2, timesTen(q3));
  __m256i d1 = _mm256_sub_epi16(rest, timesTen(q2));

  // A digit's character is the digit plus ' ', plus 16 more ('0' - ' ') when it is significant:
  // a leading zero becomes a blank. The units digit always counts.
  const __m256i blanks = _mm256_set1_epi16(0x2020);
  const __m256i lowSixteen = _mm256_set1_epi16(0x0010);
  const __m256i highSixteen = _mm256_set1_epi16(0x1000);
  __m256i chars23 = _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(d5, 8), blanks),
                                     _mm256_and_si256(has5, highSixteen));
  __m256i chars45 = _mm256_add_epi16(
      _mm256_add_epi16(characterPair(d4, d3), blanks),
      _mm256_or_si256(_mm256_and_si256(has4, lowSixteen), _mm256_and_si256(has3, highSixteen)));
  __m256i chars67 =
      _mm256_add_epi16(_mm256_add_epi16(characterPair(d2, d1), _mm256_set1_epi16(0x3020)),
                       _mm256_and_si256(has2, lowSixteen));

  // Each item takes its digits and its separator: two characters, one more per extra digit.
  __m256i extra = _mm256_add_epi16(_mm256_add_epi16(has2, has3), _mm256_add_epi16(has4, has5));
  __m256i width = _mm256_sub_epi16(_mm256_set1_epi16(2), extra);

  // Words of characters 0..7, two neighbouring items to a 128-bit half: items 0,1 | 4,5 first,
  // then 2,3 | 6,7, then 8,9 | 12,13, then 10,11 | 14,15; and beside each pair the right item's
  // width in every byte of its half.
  __m256i front = _mm256_unpacklo_epi16(blanks, chars23);
  __m256i back = _mm256_unpacklo_epi16(chars45, chars67);
  __m256i frontHigh = _mm256_unpackhi_epi16(blanks, chars23);
  __m256i backHigh = _mm256_unpackhi_epi16(chars45, chars67);
  alignas(32) unsigned char pairs[8][16];
  _mm256_store_si256(reinterpret_cast<__m256i*>(pairs[0]),
                     joinedPairs(_mm256_unpacklo_epi32(front, back), laneInEveryByte(width, 0)));
  _mm256_store_si256(reinterpret_cast<__m256i*>(pairs[2]),
                     joinedPairs(_mm256_unpackhi_epi32(front, back), laneInEveryByte(width, 2)));
  _mm256_store_si256(
      reinterpret_cast<__m256i*>(pairs[4]),
      joinedPairs(_mm256_unpacklo_epi32(frontHigh, backHigh), laneInEveryByte(width, 4)));
  _mm256_store_si256(
      reinterpret_cast<__m256i*>(pairs[6]),
      joinedPairs(_mm256_unpackhi_epi32(frontHigh, backHigh), laneInEveryByte(width, 6)));

  // The pairs' widths, in the lanes' order: items 0+1, 2+3, 8+9, 10+11 | 4+5, 6+7, 12+13, 14+15.
  alignas(32) int32_t pairWidth[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(pairWidth),
                     _mm256_madd_epi16(width, _mm256_set1_epi16(1)));

  // Right to left: items 0+1 .. 14+15, as the pairs' and the widths' places.
  constexpr int kPairPlace[8] = {0, 2, 1, 3, 4, 6, 5, 7};
  constexpr int kWidthPlace[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  for (int k = 0; k < 8; ++k) {
    std::memcpy(end - 16, pairs[kPairPlace[k]], 16);
    end -= pairWidth[kWidthPlace[k]];
  }
  return end;
}

}  // namespace textio

#endif
