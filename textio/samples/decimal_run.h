// The raster's decimal samples as they usually stand, taken many at a time: one blank, a plain
// decimal of at most seven digits on either side of its point (or a whole number of at most
// seven digits), and the blank before the next sample. Sixty-four characters are sorted into
// digits, blanks and points at once, and two samples are converted together: all of a
// sample's digits as one whole number N, divided by the exact power of ten in double.
//   ‹ 1234.567 .5 12. 17 › → 1234.567, 0.5, 12, 17
// Takes only samples that end inside a window of 64 characters lying wholly in the record, at
// least kDecimalRunReachBack characters after its start, and only two at a time. Leaves to the
// per-item paths: a record's first and last samples, signs, exponents, eight digits or more on
// either side of the point, any other separator, a lone point, a quotient lying exactly halfway
// between two floats (the exact conversion settles it), and the list's last sample when one
// remains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textio/samples/integer_run.h"
#include "textio/samples/plain_decimal.h"

namespace textio {

// A sample's whole digits are loaded as the eight characters that end at its point; the first
// sample of a window may have its point one character in, so these may begin seven characters
// before the window.
inline constexpr size_t kDecimalRunReachBack = 7;

// Bit i of each word stands for character i of the window.
struct DecimalWindow {
  uint64_t digits = 0;
  uint64_t blanks = 0;
  uint64_t points = 0;
};

inline DecimalWindow classifyDecimalWindowPortable(const unsigned char* text) {
  DecimalWindow window;
  for (size_t i = 0; i < kRunWindow; ++i) {
    uint64_t bit = uint64_t{1} << i;
    if (text[i] >= '0' && text[i] <= '9') window.digits |= bit;
    if (text[i] == ' ') window.blanks |= bit;
    if (text[i] == '.') window.points |= bit;
  }
  return window;
}

#if defined(__SSE2__)
inline DecimalWindow classifyDecimalWindowVector(const unsigned char* text) {
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i point = _mm_set1_epi8('.');
  DecimalWindow window;
  for (int part = 0; part < 4; ++part) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * part));
    // A digit's offset from '0', taken as unsigned, is at most 9: then max(offset, 9) is 9.
    __m128i offsets = _mm_sub_epi8(chunk, zero);
    __m128i digits = _mm_cmpeq_epi8(_mm_max_epu8(offsets, nine), nine);
    int shift = 16 * part;
    window.digits |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(digits))} << shift;
    window.blanks |=
        uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, blank)))} << shift;
    window.points |=
        uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, point)))} << shift;
  }
  return window;
}
#endif

template <bool kVector>
inline DecimalWindow classifyDecimalWindow(const unsigned char* text) {
#if defined(__SSE2__)
  if constexpr (kVector) return classifyDecimalWindowVector(text);
#endif
  return classifyDecimalWindowPortable(text);
}

// Where the samples after the blank at bit 0 end, and where their whole digits end.
struct DecimalSampleBits {
  uint64_t ends = 0;       // the blank after each sample the run may take
  uint64_t wholeEnds = 0;  // each such sample's point, or its end blank when it has none
};

// The samples the run may take: every character from 1 up to the end is a digit, a blank or a
// point, no two blanks stand together, no eight digits do, no sample holds two points and no
// point stands alone between blanks.
inline DecimalSampleBits plainDecimalSampleEnds(DecimalWindow window) {
  uint64_t digits = window.digits;
  uint64_t blanks = window.blanks;
  uint64_t points = window.points;
  uint64_t other = ~(digits | blanks | points);
  uint64_t secondBlanks = blanks & (blanks << 1);
  uint64_t twoDigits = digits & (digits >> 1);  // bit i: digits at i and i + 1
  uint64_t fourDigits = twoDigits & (twoDigits >> 2);
  uint64_t eightDigits = fourDigits & (fourDigits >> 4);
  // A carry entered after each point runs through the digits that follow it and stops on the
  // character after them: the point's sample ends there, or a second point stands there.
  uint64_t fractionEnds = ((points << 1) + digits) & ~digits;
  uint64_t secondPoints = fractionEnds & points;
  uint64_t lonePoints = points & (blanks << 1) & (blanks >> 1);
  uint64_t broken = other | secondBlanks | eightDigits | secondPoints | lonePoints;
  uint64_t beforeBroken = (broken - 1) & ~broken;  // every bit when nothing is broken
  DecimalSampleBits bits;
  bits.ends = blanks & beforeBroken & ~uint64_t{1};
  // One bit in each sample, at or before its end: the k-th of these belongs to the k-th end.
  bits.wholeEnds = (points | (blanks & ~fractionEnds)) & beforeBroken & ~uint64_t{1};
  return bits;
}

// Two samples, A after the blank at offset `start` of the text and B after A's end. The digit
// runs in the order the conversion takes them: A's and B's whole digits, which end at the point
// (or at the end blank when there is none), then A's and B's fraction digits, which end at the
// end blank.
struct TwoDecimals {
  size_t start;
  size_t runEnds[4];
  size_t runLengths[4];  // 0 to 7 digits each
};

// The next sample's end and the end of its whole digits (its point, or the end blank when it has
// none), taken out of `bits`.
struct SampleEnd {
  size_t end;
  size_t wholeEnd;
};

inline SampleEnd takeSampleEnd(DecimalSampleBits& bits) {
  SampleEnd next{lowestBit(bits.ends), lowestBit(bits.wholeEnds)};
  bits.ends &= bits.ends - 1;
  bits.wholeEnds &= bits.wholeEnds - 1;
  return next;
}

// A sample's fraction digits: none when it has no point.
inline size_t fractionDigitsOf(SampleEnd sample) {
  return sample.end - sample.wholeEnd - (sample.end != sample.wholeEnd ? 1 : 0);
}

// The next two samples of `bits`, the first after the blank at `blank`, taken out of `bits`.
inline TwoDecimals takeTwoDecimals(DecimalSampleBits& bits, size_t blank) {
  SampleEnd a = takeSampleEnd(bits);
  SampleEnd b = takeSampleEnd(bits);
  TwoDecimals two;
  two.start = blank;
  two.runEnds[0] = a.wholeEnd;
  two.runEnds[1] = b.wholeEnd;
  two.runEnds[2] = a.end;
  two.runEnds[3] = b.end;
  two.runLengths[0] = a.wholeEnd - blank - 1;
  two.runLengths[1] = b.wholeEnd - a.end - 1;
  two.runLengths[2] = fractionDigitsOf(a);
  two.runLengths[3] = fractionDigitsOf(b);
  return two;
}

// Stores the samples' values at `items` up to the first whose quotient lies exactly halfway
// between two floats, and returns how many it stored.
inline int convertTwoDecimalsPortable(const unsigned char* text, const TwoDecimals& two,
                                      float* items) {
  size_t start = two.start;
  for (int k = 0; k < 2; ++k) {
    size_t end = two.runEnds[2 + k];
    uint64_t units = 0;
    for (size_t i = start + 1; i != end; ++i) {
      if (text[i] != '.') units = units * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    // Below 10^14, as quotientToFloat needs: at most fourteen digits.
    if (!quotientToFloat(units, static_cast<int>(two.runLengths[2 + k]), items[k])) return k;
    start = end;
  }
  return 2;
}

#if defined(__SSE2__)
// Bits 0 and 2 set for a quotient whose 29 bits below a float's last place are 1 then zeros:
// exactly halfway between two floats, as quotientToFloat tells it.
inline int halfwayQuotients(__m128d quotients) {
  const __m128i below = _mm_set1_epi64x((int64_t{1} << 29) - 1);
  const __m128i half = _mm_set1_epi64x(int64_t{1} << 28);
  // Those bits lie in the low 32 bits of each lane; the high halves compare 0 with 0.
  __m128i same = _mm_cmpeq_epi32(_mm_and_si128(_mm_castpd_si128(quotients), below), half);
  return _mm_movemask_ps(_mm_castsi128_ps(same)) & 5;
}

// Each quotient is whole x 10^k + fraction over 10^k. The whole part is below 10^7 and 10^k at
// most 10^7, so the product, the sum and both operands of the division are exact doubles (below
// 10^14 + 10^7 < 2^53), and the division rounds the exact quotient once.
inline int convertTwoDecimalsVector(const unsigned char* text, const TwoDecimals& two,
                                    float* items) {
  __m128i runs = valuesOfFourDigitRuns(text, two.runEnds, two.runLengths);
  __m128d powers = _mm_loadl_pd(_mm_setzero_pd(), &kPowersOfTenBelow8[two.runLengths[2]]);
  powers = _mm_loadh_pd(powers, &kPowersOfTenBelow8[two.runLengths[3]]);
  __m128d wholes = _mm_cvtepi32_pd(runs);
  __m128d fractions = _mm_cvtepi32_pd(_mm_unpackhi_epi64(runs, runs));
  __m128d quotients = _mm_div_pd(_mm_add_pd(_mm_mul_pd(wholes, powers), fractions), powers);
  __m128 values = _mm_cvtpd_ps(quotients);
  int halfway = halfwayQuotients(quotients);
  if (halfway == 0) {
    _mm_storel_pi(reinterpret_cast<__m64*>(items), values);
    return 2;
  }
  if (halfway & 1) return 0;
  _mm_store_ss(items, values);
  return 1;
}
#endif

template <bool kVector>
inline int convertTwoDecimals(const unsigned char* text, const TwoDecimals& two, float* items) {
#if defined(__SSE2__)
  if constexpr (kVector) return convertTwoDecimalsVector(text, two, items);
#endif
  return convertTwoDecimalsPortable(text, two, items);
}

// Takes plain decimal samples from `position` of the record of `length` characters into
// `items`, at most `count` of them, and returns how many it took: an even number unless a
// halfway quotient stopped it. `position` then stands on the blank after the last one taken.
// Takes none unless a blank stands at `position`.
template <bool kVector = kRunHasVector>
inline int32_t takeDecimalRun(const unsigned char* record, size_t length, size_t& position,
                              float* items, int32_t count) {
  float* next = items;
  float* const last = items + (count > 0 ? count / 2 * 2 : 0);  // the end of the last pair
  while (next != last && position >= kDecimalRunReachBack && length - position >= kRunWindow) {
    const unsigned char* window = record + position;
    if (window[0] != ' ') break;
    DecimalSampleBits bits = plainDecimalSampleEnds(classifyDecimalWindow<kVector>(window));
    size_t blank = 0;  // the blank before the next sample
    // While the window has two more ends.
    while ((bits.ends & (bits.ends - 1)) != 0) {
      TwoDecimals two = takeTwoDecimals(bits, blank);  // offsets in the window
      int stored = convertTwoDecimals<kVector>(window, two, next);
      next += stored;
      if (stored != 2) {
        position += stored == 0 ? blank : two.runEnds[2];
        return static_cast<int32_t>(next - items);
      }
      blank = two.runEnds[3];
      if (next == last) break;
    }
    if (blank == 0) break;
    position += blank;
  }
  return static_cast<int32_t>(next - items);
}

}  // namespace textio
