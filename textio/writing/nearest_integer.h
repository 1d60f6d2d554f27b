// nearestInteger: a 32-bit real to the nearest 32-bit integer, halves away from zero. Inline,
// because the row writer converts every sample with it.
#pragma once

#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textio {

// The nearest 32-bit integer, halves away from zero; NaN, infinities and values outside the
// 32-bit range give -2147483648.
inline int32_t nearestInteger(float value) {
  // In double, x +- 1/2 is exact for every |x| < 2^52 (a float carries 24 significant bits), and
  // every float in the 32-bit range is far below that; beyond it the result is out of range
  // whatever the rounding.
  double t = static_cast<double>(value) + std::copysign(0.5, static_cast<double>(value));
#if defined(__SSE2__)
  // The truncating conversion yields -2147483648 itself for NaN and for every t whose
  // truncation lies outside the 32-bit range, so no comparison is needed.
  return _mm_cvttsd_si32(_mm_set_sd(t));
#else
  // The bounds are open so that the truncating conversion lands in -2^31 .. 2^31-1; NaN fails
  // both comparisons.
  if (!(t > -2147483649.0 && t < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(t);
#endif
}

}  // namespace textio
