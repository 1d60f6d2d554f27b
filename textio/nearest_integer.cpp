// nearestInteger: a 32-bit real to the nearest 32-bit integer, halves away from zero.
#include <cmath>
#include <cstdint>

#include "textio/record_writer.h"

namespace textio {

int32_t nearestInteger(float value) {
  // In double, x +- 1/2 is exact for every |x| < 2^52 (a float carries 24 significant bits), and
  // every float in the 32-bit range is far below that; beyond it the result is out of range
  // whatever the rounding. The bounds are open so that the truncating conversion lands in
  // -2^31 .. 2^31-1; NaN fails both comparisons.
  double t = static_cast<double>(value) + (std::signbit(value) ? -0.5 : 0.5);
  if (!(t > -2147483649.0 && t < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(t);
}

}  // namespace textio
