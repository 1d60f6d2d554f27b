// Eight items of a row at once with SSE2, which every x86-64 processor has: the nearest integers
// of eight reals and their free-format text, rendered backwards as renderItemBefore renders
// them one at a time (reals[0] rightmost, ending at `end`).
//
// It takes eight reals whose nearest integers all lie in 0..65535, the samples of 8-bit and
// 16-bit images; for any other eight it writes nothing and returns nullptr, and the caller
// renders those items one at a time. Rounding is nearestInteger's own, two reals at a time in
// double. Each value then becomes one word of eight characters: its digits on the right, blanks
// on the left; at most five digits leave at least three blanks, so the blank just before the
// digits is the item's separator, and the item to its left writes over the rest.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "textio/rows/digit_reciprocals.h"

namespace textio {
namespace row_text_sse2 {

// Two reals widened to double, each plus a half with its own sign, truncated; out of range and
// NaN give -2147483648, as the scalar conversion does.
inline __m128i nearestIntegerPair(__m128d pair) {
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d half = _mm_set1_pd(0.5);
  return _mm_cvttpd_epi32(_mm_add_pd(pair, _mm_or_pd(_mm_and_pd(pair, sign), half)));
}

inline __m128i nearestIntegerQuad(const float* reals) {
  __m128 four = _mm_loadu_ps(reals);
  __m128i low = nearestIntegerPair(_mm_cvtps_pd(four));
  __m128i high = nearestIntegerPair(_mm_cvtps_pd(_mm_movehl_ps(four, four)));
  return _mm_unpacklo_epi64(low, high);
}

// x / d for 16-bit lanes, d a power of ten (digit_reciprocals.h).
template <const DigitReciprocal& d>
inline __m128i quotientBy(__m128i x) {
  __m128i product = _mm_mulhi_epu16(_mm_srli_epi16(x, d.preShift), _mm_set1_epi16(d.multiple));
  return _mm_srli_epi16(product, d.postShift);
}
inline __m128i tenThousandths(__m128i x) { return quotientBy<kTenThousandths>(x); }
inline __m128i thousandths(__m128i x) { return quotientBy<kThousandths>(x); }
inline __m128i hundredths(__m128i x) { return quotientBy<kHundredths>(x); }
inline __m128i tenths(__m128i x) { return quotientBy<kTenths>(x); }

inline __m128i timesTen(__m128i x) { return _mm_mullo_epi16(x, _mm_set1_epi16(10)); }

// Two characters in a 16-bit lane: `first` in the low byte, `second` in the high one.
inline __m128i characterPair(__m128i first, __m128i second) {
  return _mm_add_epi16(first, _mm_slli_epi16(second, 8));
}

}  // namespace row_text_sse2

inline unsigned char* renderEightItemsBefore(unsigned char* end, const float* reals) {
  using namespace row_text_sse2;
  __m128i low = nearestIntegerQuad(reals);
  __m128i high = nearestIntegerQuad(reals + 4);
  // Negative values, -2147483648 included, have their high bits set like those above 65535.
  __m128i beyond = _mm_srli_epi32(_mm_or_si128(low, high), 16);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(beyond, _mm_setzero_si128())) != 0xFFFF) return nullptr;

  // Eight 16-bit lanes, value - 32768 so that the signed pack keeps them; the signed compares
  // below use that form too.
  const __m128i bias32 = _mm_set1_epi32(32768);
  __m128i biased = _mm_packs_epi32(_mm_sub_epi32(low, bias32), _mm_sub_epi32(high, bias32));
  __m128i value = _mm_xor_si128(biased, _mm_set1_epi16(static_cast<int16_t>(0x8000)));
  auto atLeast = [&biased](int threshold) {
    return _mm_cmpgt_epi16(biased, _mm_set1_epi16(static_cast<int16_t>(threshold - 1 - 32768)));
  };
  __m128i has2 = atLeast(10);
  __m128i has3 = atLeast(100);
  __m128i has4 = atLeast(1000);
  __m128i has5 = atLeast(10000);

  // The five digits d5 (ten thousands) .. d1 (units).
  __m128i d5 = tenThousandths(value);
  __m128i rest = _mm_sub_epi16(value, _mm_mullo_epi16(d5, _mm_set1_epi16(10000)));
  __m128i d4 = thousandths(rest);
  __m128i q3 = hundredths(rest);
  __m128i q2 = tenths(rest);
  __m128i d3 = _mm_sub_epi16(q3, timesTen(d4));
  __m128i d2 = _mm_sub_epi16(q2, timesTen(q3));
  __m128i d1 = _mm_sub_epi16(rest, timesTen(q2));

  // A digit's character is the digit plus ' ', plus 16 more ('0' - ' ') when it is significant:
  // a leading zero becomes a blank. The units digit always counts.
  const __m128i blanks = _mm_set1_epi16(0x2020);
  const __m128i lowSixteen = _mm_set1_epi16(0x0010);
  const __m128i highSixteen = _mm_set1_epi16(0x1000);
  __m128i chars23 =
      _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(d5, 8), blanks), _mm_and_si128(has5, highSixteen));
  __m128i chars45 = _mm_add_epi16(
      _mm_add_epi16(characterPair(d4, d3), blanks),
      _mm_or_si128(_mm_and_si128(has4, lowSixteen), _mm_and_si128(has3, highSixteen)));
  __m128i chars67 = _mm_add_epi16(_mm_add_epi16(characterPair(d2, d1), _mm_set1_epi16(0x3020)),
                                  _mm_and_si128(has2, lowSixteen));

  // Words of characters 0..7 per value, values 0..7 in order.
  __m128i front = _mm_unpacklo_epi16(blanks, chars23);
  __m128i back = _mm_unpacklo_epi16(chars45, chars67);
  __m128i frontHigh = _mm_unpackhi_epi16(blanks, chars23);
  __m128i backHigh = _mm_unpackhi_epi16(chars45, chars67);
  alignas(16) uint64_t word[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(word), _mm_unpacklo_epi32(front, back));
  _mm_store_si128(reinterpret_cast<__m128i*>(word + 2), _mm_unpackhi_epi32(front, back));
  _mm_store_si128(reinterpret_cast<__m128i*>(word + 4), _mm_unpacklo_epi32(frontHigh, backHigh));
  _mm_store_si128(reinterpret_cast<__m128i*>(word + 6), _mm_unpackhi_epi32(frontHigh, backHigh));

  // Each item takes its digits and its separator: two characters, one more per extra digit.
  __m128i extra = _mm_add_epi16(_mm_add_epi16(has2, has3), _mm_add_epi16(has4, has5));
  alignas(16) uint16_t width[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(width), _mm_sub_epi16(_mm_set1_epi16(2), extra));

  for (int i = 0; i < 8; ++i) {
    std::memcpy(end - 8, &word[i], sizeof word[i]);
    end -= width[i];
  }
  return end;
}

}  // namespace textio

#endif
