// The processor's AVX2, asked once. The compiler's feature check also asks whether the operating
// system saves the 256-bit registers, without which the instructions may not be used.
#include "textio/vector_support.h"

namespace textio {
namespace {

bool processorHasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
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
