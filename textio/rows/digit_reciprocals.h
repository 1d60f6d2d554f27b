// Division of 16-bit lanes by powers of ten without a divide, for the row writer's vector forms
// (row_text_sse2.h, row_text_avx2.h): x / d is the high half of x times a rounded-up reciprocal,
// shifted right. The constants are exact for every x the row writer passes (x below 65536 for
// 10,000, below 10,000 for the others), which the tests check by rendering every value.
//   x / 10,000 = ((x >> 4) * 839 >> 16) >> 3      x / 1,000 = (x * 8389 >> 16) >> 7
//   x / 100    = (x * 5243 >> 16) >> 3            x / 10    = x * 6554 >> 16
#pragma once

namespace textio {

struct DigitReciprocal {
  int preShift;    // taken off x first, so that the product stays exact
  short multiple;  // the rounded-up reciprocal, scaled by 2^(16 + preShift + postShift)
  int postShift;   // taken off the high half of the product
};

inline constexpr DigitReciprocal kTenThousandths{4, 839, 3};
inline constexpr DigitReciprocal kThousandths{0, 8389, 7};
inline constexpr DigitReciprocal kHundredths{0, 5243, 3};
inline constexpr DigitReciprocal kTenths{0, 6554, 0};

}  // namespace textio
