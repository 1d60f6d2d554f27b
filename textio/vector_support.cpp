// The processor's AVX2, asked once. The compiler's feature check also asks whether the operating
// system saves the 256-bit registers, without which the instructions may not be used. The AVX2
// forms are compiled for the bit-counting instructions that every AVX2 processor made has as
// well; they are asked for all the same.
#include "textio/vector_support.h"

namespace textio {
namespace {

bool processorHasAvx2() {
#if defined(VANTOR_AVX2_FORMS)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

bool& avx2Allowed() {
  static bool allowed = true;
  return allowed;
}

}  // namespace

bool avx2InUse() {
  static const bool present = processorHasAvx2();
  return present && avx2Allowed();
}

void allowAvx2(bool allowed) { avx2Allowed() = allowed; }

}  // namespace textio
