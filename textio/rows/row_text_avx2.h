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
// one word of eight bytes, its digits on the right and blanks before them, and the words of two
// neighbouring items are joined into sixteen bytes that hold both texts one after the other, so
// a row takes one store per two items.
//
// Every function here is compiled for AVX2 whatever the build's target, so that it inlines into
// the record loop that carries the same attribute; nothing here may run before avx2InUse says so.
#pragma once

#include "textio/vector_support.h"

#if defined(VANTOR_AVX2_FORMS)
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "textio/rows/digit_reciprocals.h"

namespace textio {
namespace row_text_avx2 {

// The reals whose nearest integer lies in 0..65535 are those strictly between -0.5 and 65535.5,
// both exact in single precision; NaN fails both ordered comparisons.
VANTOR_AVX2_TARGET inline __m256 inSixteenBitRange(__m256 reals) {
  __m256 above = _mm256_cmp_ps(reals, _mm256_set1_ps(-0.5f), _CMP_GT_OQ);
  __m256 below = _mm256_cmp_ps(reals, _mm256_set1_ps(65535.5f), _CMP_LT_OQ);
  return _mm256_and_ps(above, below);
}

// Nearest integers of eight reals in range, halves away from zero. Truncation and the remainder
// are both exact (the remainder of a real below 2^16 has at most 24 significant bits); adding a
// half in single precision instead would round 0.49999997 up to 1. A real in (-0.5, 0) truncates
// to -0 with a remainder below a half, which converts to 0.
VANTOR_AVX2_TARGET inline __m256i nearestIntegersInRange(__m256 reals) {
  __m256 whole = _mm256_round_ps(reals, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  __m256 roundsUp = _mm256_cmp_ps(_mm256_sub_ps(reals, whole), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
  return _mm256_cvttps_epi32(_mm256_add_ps(whole, _mm256_and_ps(roundsUp, _mm256_set1_ps(1.0f))));
}

// x / d for 16-bit lanes, d a power of ten (digit_reciprocals.h).
template <const DigitReciprocal& d>
VANTOR_AVX2_TARGET inline __m256i quotientBy(__m256i x) {
  __m256i product =
      _mm256_mulhi_epu16(_mm256_srli_epi16(x, d.preShift), _mm256_set1_epi16(d.multiple));
  return _mm256_srli_epi16(product, d.postShift);
}
VANTOR_AVX2_TARGET inline __m256i tenThousandths(__m256i x) {
  return quotientBy<kTenThousandths>(x);
}
VANTOR_AVX2_TARGET inline __m256i thousandths(__m256i x) { return quotientBy<kThousandths>(x); }
VANTOR_AVX2_TARGET inline __m256i hundredths(__m256i x) { return quotientBy<kHundredths>(x); }
VANTOR_AVX2_TARGET inline __m256i tenths(__m256i x) { return quotientBy<kTenths>(x); }
VANTOR_AVX2_TARGET inline __m256i timesTen(__m256i x) {
  return _mm256_mullo_epi16(x, _mm256_set1_epi16(10));
}

// Two characters in a 16-bit lane: `first` in the low byte, `second` in the high one.
VANTOR_AVX2_TARGET inline __m256i characterPair(__m256i first, __m256i second) {
  return _mm256_add_epi16(first, _mm256_slli_epi16(second, 8));
}

// Byte 0 of each 128-bit half in every byte of that half.
VANTOR_AVX2_TARGET inline __m256i inEveryByte(__m256i x) {
  return _mm256_shuffle_epi8(x, _mm256_setzero_si256());
}

// Each 128-bit half of `words` holds the words of two neighbouring items, the right one (whose
// text ends the pair) in the low eight bytes, and `rightWidth` has the right item's width w in
// every byte. The result's half holds the right word in its high eight bytes and, or-ed over it
// and moved down by w, the left word, so that the left text ends where the right one begins.
// Wherever either word has its text, the other has a blank or a zero, and or-ing either
// into a character leaves the character: digits and the blank all carry the blank's one bit.
// Byte p of the moved word is byte p + w of `words`; a source place beyond 15 carries the top
// bit, which makes the byte zero, under the right text. The bytes below the left word are left
// over; the pair to the left writes over them.
VANTOR_AVX2_TARGET inline __m256i joinedPair(__m256i words, __m256i rightWidth) {
  const __m256i placeWithTopBitFrom16 =
      _mm256_setr_epi8(0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C,
                       0x7D, 0x7E, 0x7F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79,
                       0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F);
  __m256i left = _mm256_shuffle_epi8(words, _mm256_add_epi8(placeWithTopBitFrom16, rightWidth));
  return _mm256_or_si256(left, _mm256_bslli_epi128(words, 8));
}

}  // namespace row_text_avx2

VANTOR_AVX2_TARGET inline unsigned char* renderSixteenItemsBefore(unsigned char* end,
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
  // The five digits d5 (ten thousands) .. d1 (units).
  __m256i d5 = tenThousandths(value);
  __m256i rest = _mm256_sub_epi16(value, _mm256_mullo_epi16(d5, _mm256_set1_epi16(10000)));
  __m256i d4 = thousandths(rest);
  __m256i q3 = hundredths(rest);
  __m256i q2 = tenths(rest);
  __m256i d3 = _mm256_sub_epi16(q3, timesTen(d4));
  __m256i d2 = _mm256_sub_epi16(q2, timesTen(q3));
  __m256i d1 = _mm256_sub_epi16(rest, timesTen(q2));

  // Leading zeros, all ones in a lane where the digit and those before it are zero; the units
  // digit always counts.
  const __m256i zero = _mm256_setzero_si256();
  __m256i zero5 = _mm256_cmpeq_epi16(d5, zero);
  __m256i zero4 = _mm256_and_si256(zero5, _mm256_cmpeq_epi16(d4, zero));
  __m256i zero3 = _mm256_and_si256(zero4, _mm256_cmpeq_epi16(d3, zero));
  __m256i zero2 = _mm256_and_si256(zero3, _mm256_cmpeq_epi16(d2, zero));

  // A digit's character is the digit plus '0', less 16 ('0' - ' ') for a leading zero, which so
  // becomes a blank; 16 is taken off in the low byte of a lane where the shifted mask leaves it
  // there, in the high byte likewise.
  const __m256i digitBase = _mm256_set1_epi16(0x3030);
  const __m256i sixteens = _mm256_set1_epi16(0x1010);
  // Characters 2 and 3: a blank and the first digit.
  __m256i chars23 =
      _mm256_sub_epi16(_mm256_add_epi16(_mm256_slli_epi16(d5, 8), _mm256_set1_epi16(0x3020)),
                       _mm256_and_si256(_mm256_slli_epi16(zero5, 8), sixteens));
  __m256i lead45 = _mm256_or_si256(_mm256_srli_epi16(zero4, 8), _mm256_slli_epi16(zero3, 8));
  __m256i chars45 = _mm256_sub_epi16(_mm256_add_epi16(characterPair(d4, d3), digitBase),
                                     _mm256_and_si256(lead45, sixteens));
  __m256i chars67 = _mm256_sub_epi16(_mm256_add_epi16(characterPair(d2, d1), digitBase),
                                     _mm256_and_si256(_mm256_srli_epi16(zero2, 8), sixteens));

  // Each item takes its digits and its separator: six characters, one less per leading zero.
  __m256i leading =
      _mm256_add_epi16(_mm256_add_epi16(zero5, zero4), _mm256_add_epi16(zero3, zero2));
  __m256i width = _mm256_add_epi16(_mm256_set1_epi16(6), leading);

  // Words of characters 0..7, two neighbouring items to a 128-bit half: items 0,1 | 4,5 first,
  // then 2,3 | 6,7, then 8,9 | 12,13, then 10,11 | 14,15. The widths go through the same
  // unpacking, which leaves the right item's width in byte 0 of each half.
  // Characters 0 and 1 are never in an item's text (at most five digits and the separator), so
  // they are left zero, which or-ing leaves as it finds.
  __m256i front = _mm256_unpacklo_epi16(zero, chars23);
  __m256i back = _mm256_unpacklo_epi16(chars45, chars67);
  __m256i frontHigh = _mm256_unpackhi_epi16(zero, chars23);
  __m256i backHigh = _mm256_unpackhi_epi16(chars45, chars67);
  __m256i widths = _mm256_unpacklo_epi16(width, width);
  __m256i widthsHigh = _mm256_unpackhi_epi16(width, width);
  alignas(32) unsigned char pairs[8][16];
  _mm256_store_si256(reinterpret_cast<__m256i*>(pairs[0]),
                     joinedPair(_mm256_unpacklo_epi32(front, back),
                                inEveryByte(_mm256_unpacklo_epi32(widths, widths))));
  _mm256_store_si256(reinterpret_cast<__m256i*>(pairs[2]),
                     joinedPair(_mm256_unpackhi_epi32(front, back),
                                inEveryByte(_mm256_unpackhi_epi32(widths, widths))));
  _mm256_store_si256(reinterpret_cast<__m256i*>(pairs[4]),
                     joinedPair(_mm256_unpacklo_epi32(frontHigh, backHigh),
                                inEveryByte(_mm256_unpacklo_epi32(widthsHigh, widthsHigh))));
  _mm256_store_si256(reinterpret_cast<__m256i*>(pairs[6]),
                     joinedPair(_mm256_unpackhi_epi32(frontHigh, backHigh),
                                inEveryByte(_mm256_unpackhi_epi32(widthsHigh, widthsHigh))));

  // The pairs' widths, negated (all ones is the cheapest constant), in the lanes' order: items
  // 0+1, 2+3, 8+9, 10+11 | 4+5, 6+7, 12+13, 14+15.
  alignas(32) int32_t minusPairWidth[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(minusPairWidth),
                     _mm256_madd_epi16(width, _mm256_set1_epi16(-1)));

  // Right to left: items 0+1 .. 14+15, as the pairs' and the widths' places.
  constexpr int kPairPlace[8] = {0, 2, 1, 3, 4, 6, 5, 7};
  constexpr int kWidthPlace[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  for (int k = 0; k < 8; ++k) {
    std::memcpy(end - 16, pairs[kPairPlace[k]], 16);
    end += minusPairWidth[kWidthPlace[k]];
  }
  return end;
}

}  // namespace textio

#endif
