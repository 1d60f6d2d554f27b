// nearestInteger: a 32-bit real to the nearest 32-bit integer, halves away from zero.
#include <cmath>
#include <cstdint>

#include "textio/record_writer.h"

namespace textio {

int32_t nearestInteger(float value) {
  // In double, x +- 1/2 is exact for every |x| < 2^52 (a float carries 24 significant bits), and
  // every float in the 32-bit range is far below that; beyond it the result is out of range
  // whatever the rounding. NaN fails both comparisons.
  double half = std::signbit(value) ? -0.5 : 0.5;
  double t = std::trunc(static_cast<double>(value) + half);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
  return static_cast<int32_t>(t);
}

}  // namespace textio
