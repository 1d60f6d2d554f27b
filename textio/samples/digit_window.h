// Sixty-four characters at a time: which of them are not decimal digits, as the bits of one
// word. The raster load walks from one separator to the next through these bits, so that
// finding where a sample ends never waits on the sample before it.
//   " 12 345 6" -> bits 0, 3 and 7 set (and every bit past the text's digits)
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textio {

inline constexpr size_t kDigitWindow = 64;

// Bit i is set when text[i] is not one of '0' to '9', for i from 0 to 63.
inline uint64_t nonDigitBits(const unsigned char* text) {
#if defined(__SSE2__)
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  uint64_t bits = 0;
  for (int part = 0; part < 4; ++part) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * part));
    // A digit's offset from '0', taken as unsigned, is at most 9: then max(offset, 9) is 9.
    __m128i offsets = _mm_sub_epi8(chunk, zero);
    __m128i digits = _mm_cmpeq_epi8(_mm_max_epu8(offsets, nine), nine);
    uint64_t digitBits = static_cast<uint16_t>(_mm_movemask_epi8(digits));
    bits |= (~digitBits & 0xFFFF) << (16 * part);
  }
  return bits;
#else
  uint64_t bits = 0;
  for (size_t i = 0; i < kDigitWindow; ++i) {
    if (static_cast<unsigned>(text[i] - '0') > 9) bits |= uint64_t{1} << i;
  }
  return bits;
#endif
}

}  // namespace textio
