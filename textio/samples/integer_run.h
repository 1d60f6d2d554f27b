// The raster's whole-number samples as they usually stand, taken many at a time: one blank, one
// to eight digits, and the blank before the next sample. Sixty-four characters are sorted into
// digits and blanks at once, and four samples are converted together.
//   ‹ 17 3 65535 12345678 › → 17, 3, 65535, 12345678
// Takes only samples that end inside a window of 64 characters lying wholly in the record, at
// least kRunReachBack characters after its start, and only four at a time. Leaves to the
// per-item paths: a record's first and last samples, decimals, any other separator (two blanks,
// a tab, a comma, a slash), nine digits or more, and the last samples of the list when fewer
// than four remain.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textio {

inline constexpr size_t kRunWindow = 64;
// A sample's digits are loaded as the eight characters that end with its last digit; the first
// sample of a window ends two characters in at the earliest, so these may begin six characters
// before the window.
inline constexpr size_t kRunReachBack = 6;

#if defined(__SSE2__)
inline constexpr bool kRunHasVector = true;
#else
inline constexpr bool kRunHasVector = false;
#endif

// Bit i of each word stands for character i of the window.
struct RunWindow {
  uint64_t plain = 0;   // a digit or a blank
  uint64_t blanks = 0;  // a blank
};

inline RunWindow classifyRunWindowPortable(const unsigned char* text) {
  RunWindow window;
  for (size_t i = 0; i < kRunWindow; ++i) {
    bool blank = text[i] == ' ';
    if (blank || (text[i] >= '0' && text[i] <= '9')) window.plain |= uint64_t{1} << i;
    if (blank) window.blanks |= uint64_t{1} << i;
  }
  return window;
}

// The end of each sample after the blank at bit 0: bit i for a blank at i when every character
// from 1 up to i is a digit or a blank, no two blanks stand together and no nine digits do.
// Those are the samples that the run may take, each of one to eight digits.
inline uint64_t plainSampleEnds(RunWindow window) {
  uint64_t digits = window.plain & ~window.blanks;
  uint64_t other = ~window.plain;
  uint64_t secondBlanks = window.blanks & (window.blanks << 1);
  uint64_t twoDigits = digits & (digits >> 1);  // bit i: digits at i and i + 1
  uint64_t fourDigits = twoDigits & (twoDigits >> 2);
  uint64_t eightDigits = fourDigits & (fourDigits >> 4);
  uint64_t nineDigits = eightDigits & (digits >> 8);
  uint64_t broken = other | secondBlanks | nineDigits;
  uint64_t beforeBroken = (broken - 1) & ~broken;  // every bit when nothing is broken
  return window.blanks & beforeBroken & ~uint64_t{1};
}

// The index of the lowest set bit of a word that has one.
inline size_t lowestBit(uint64_t bits) {
#if defined(__GNUC__)
  // std::countr_zero would test for a zero word as well.
  return static_cast<unsigned>(__builtin_ctzll(bits));
#else
  return static_cast<unsigned>(std::countr_zero(bits));
#endif
}

// Four samples ending just before offsets `ends` of `window`, of `lengths` digits each, stored
// at `items`.
inline void convertFourSamplesPortable(const unsigned char* window, const size_t ends[4],
                                       const size_t lengths[4], float* items) {
  for (int k = 0; k < 4; ++k) {
    uint32_t value = 0;
    for (size_t i = ends[k] - lengths[k]; i != ends[k]; ++i) {
      value = value * 10 + static_cast<uint32_t>(window[i] - '0');
    }
    // Below 10^8, so the conversion rounds the exact value once, as the general path does.
    items[k] = static_cast<float>(value);
  }
}

#if defined(__SSE2__)

inline RunWindow classifyRunWindowVector(const unsigned char* text) {
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i blank = _mm_set1_epi8(' ');
  RunWindow window;
  for (int part = 0; part < 4; ++part) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * part));
    // A digit's offset from '0', taken as unsigned, is at most 9: then max(offset, 9) is 9.
    __m128i offsets = _mm_sub_epi8(chunk, zero);
    __m128i blanks = _mm_cmpeq_epi8(chunk, blank);
    __m128i plain = _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(offsets, nine), nine), blanks);
    window.plain |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(plain))} << (16 * part);
    window.blanks |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(blanks))} << (16 * part);
  }
  return window;
}

// Keeps the last n of a lane's eight characters: the digits of a sample of n digits.
inline constexpr uint64_t kLaneDigitMasks[9] = {
    0,
    0xFF00'0000'0000'0000,
    0xFFFF'0000'0000'0000,
    0xFFFF'FF00'0000'0000,
    0xFFFF'FFFF'0000'0000,
    0xFFFF'FFFF'FF00'0000,
    0xFFFF'FFFF'FFFF'0000,
    0xFFFF'FFFF'FFFF'FF00,
    0xFFFF'FFFF'FFFF'FFFF,
};

// Two samples' digit values, one to a 64-bit lane, the last digit in the lane's top byte and
// zeros in front of the first.
inline __m128i laneDigitsOfTwo(const unsigned char* window, size_t endA, size_t lengthA,
                               size_t endB, size_t lengthB) {
  __m128d text =
      _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(window + endA - 8)));
  text = _mm_loadh_pd(text, reinterpret_cast<const double*>(window + endB - 8));
  __m128d keep = _mm_castsi128_pd(
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kLaneDigitMasks[lengthA])));
  keep = _mm_loadh_pd(keep, reinterpret_cast<const double*>(&kLaneDigitMasks[lengthB]));
  // Digits minus '0' are their values; the characters masked off become 0 and stay 0.
  return _mm_subs_epu8(_mm_castpd_si128(_mm_and_pd(text, keep)), _mm_set1_epi8('0'));
}

// The values of four runs of digits ending just before offsets `ends` of `window`, of `lengths`
// (0 to 8) digits each, as four 32-bit lanes. Pairs of digits, then fours, then the whole
// eight: each step multiplies the leading part by a power of ten and adds the trailing part, in
// 16-bit lanes (the largest value met, 9999, fits).
inline __m128i valuesOfFourDigitRuns(const unsigned char* window, const size_t ends[4],
                                     const size_t lengths[4]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i tenAndOne = _mm_set1_epi32(10 | (1 << 16));
  const __m128i hundredAndOne = _mm_set1_epi32(100 | (1 << 16));
  const __m128i tenThousandAndOne = _mm_set1_epi32(10000 | (1 << 16));
  __m128i first = laneDigitsOfTwo(window, ends[0], lengths[0], ends[1], lengths[1]);
  __m128i second = laneDigitsOfTwo(window, ends[2], lengths[2], ends[3], lengths[3]);
  __m128i pairsA = _mm_madd_epi16(_mm_unpacklo_epi8(first, zero), tenAndOne);
  __m128i pairsB = _mm_madd_epi16(_mm_unpackhi_epi8(first, zero), tenAndOne);
  __m128i pairsC = _mm_madd_epi16(_mm_unpacklo_epi8(second, zero), tenAndOne);
  __m128i pairsD = _mm_madd_epi16(_mm_unpackhi_epi8(second, zero), tenAndOne);
  __m128i foursAB = _mm_madd_epi16(_mm_packs_epi32(pairsA, pairsB), hundredAndOne);
  __m128i foursCD = _mm_madd_epi16(_mm_packs_epi32(pairsC, pairsD), hundredAndOne);
  return _mm_madd_epi16(_mm_packs_epi32(foursAB, foursCD), tenThousandAndOne);
}

inline void convertFourSamplesVector(const unsigned char* window, const size_t ends[4],
                                     const size_t lengths[4], float* items) {
  // Below 10^8, so the conversion rounds the exact value once, as the general path does.
  _mm_storeu_ps(items, _mm_cvtepi32_ps(valuesOfFourDigitRuns(window, ends, lengths)));
}

#endif

template <bool kVector>
inline RunWindow classifyRunWindow(const unsigned char* text) {
#if defined(__SSE2__)
  if constexpr (kVector) return classifyRunWindowVector(text);
#endif
  return classifyRunWindowPortable(text);
}

template <bool kVector>
inline void convertFourSamples(const unsigned char* window, const size_t ends[4],
                               const size_t lengths[4], float* items) {
#if defined(__SSE2__)
  if constexpr (kVector) {
    convertFourSamplesVector(window, ends, lengths, items);
    return;
  }
#endif
  convertFourSamplesPortable(window, ends, lengths, items);
}

// Takes plain samples from `position` of the record of `length` characters into `items`, at
// most `count` of them and a multiple of four, and returns how many it took; `position` then
// stands on the blank after the last one taken. Takes none unless a blank stands at `position`.
template <bool kVector = kRunHasVector>
inline int32_t takeIntegerRun(const unsigned char* record, size_t length, size_t& position,
                              float* items, int32_t count) {
  float* next = items;
  float* const last = items + (count > 0 ? count / 4 * 4 : 0);  // the end of the last four
  while (next != last && position >= kRunReachBack && length - position >= kRunWindow) {
    const unsigned char* window = record + position;
    if (window[0] != ' ') break;
    uint64_t ends = plainSampleEnds(classifyRunWindow<kVector>(window));
    size_t blank = 0;  // the blank before the next sample
    for (;;) {
      // The next four ends, if the window has them.
      uint64_t second = ends & (ends - 1);
      uint64_t third = second & (second - 1);
      uint64_t fourth = third & (third - 1);
      if (fourth == 0) break;
      size_t sampleEnds[4] = {lowestBit(ends), lowestBit(second), lowestBit(third),
                              lowestBit(fourth)};
      size_t lengths[4] = {sampleEnds[0] - blank - 1, sampleEnds[1] - sampleEnds[0] - 1,
                           sampleEnds[2] - sampleEnds[1] - 1, sampleEnds[3] - sampleEnds[2] - 1};
      convertFourSamples<kVector>(window, sampleEnds, lengths, next);
      next += 4;
      blank = sampleEnds[3];
      ends = fourth & (fourth - 1);
      if (next == last) break;
    }
    if (blank == 0) break;
    position += blank;
  }
  return static_cast<int32_t>(next - items);
}

}  // namespace textio
