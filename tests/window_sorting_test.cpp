// The window sorting of the integer and the decimal run: each vector form (SSE2, and AVX2 where
// the processor has it) sorts a 64-character window exactly as the portable form does, for
// every byte value at every place among the characters of the run's samples, and for random
// mixes of any bytes with those characters. One table of the four forms, so that a form added
// later gets the whole sweep.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <tuple>

#include "textio/samples/decimal_run.h"
#include "textio/samples/decimal_run_avx2.h"
#include "textio/samples/integer_run.h"
#include "textio/samples/integer_run_avx2.h"
#include "textio/vector_support.h"

namespace textio {
namespace {

using Sorting = std::tuple<uint64_t, uint64_t, uint64_t>;

Sorting fields(const RunWindow& window) { return {window.plain, window.blanks, 0}; }
Sorting fields(const DecimalWindow& window) {
  return {window.digits, window.blanks, window.points};
}

bool avx2Available() {
#if defined(VANTOR_AVX2_FORMS)
  return avx2InUse();
#else
  return false;
#endif
}

// Each form: whether this build and processor have it, the window's usual characters at each
// place (a blank every six, digits between, and for decimals a point), a sample character that
// a random mix draws from `pick`, and the two sortings.
struct IntegerSse2 {
  static bool available() { return kRunHasVector; }
  static unsigned char usual(size_t i) { return i % 6 == 0 ? ' ' : '0' + i % 10; }
  static unsigned char mixed(unsigned pick) { return '0' + pick % 10; }
  static Sorting vector(const unsigned char* text) { return fields(classifyRunWindow<true>(text)); }
  static Sorting portable(const unsigned char* text) {
    return fields(classifyRunWindowPortable(text));
  }
};

struct DecimalSse2 {
  static bool available() { return kRunHasVector; }
  static unsigned char usual(size_t i) { return i % 6 == 0 ? ' ' : i % 6 == 3 ? '.' : '5'; }
  static unsigned char mixed(unsigned pick) { return pick % 7 == 0 ? '.' : '0' + pick % 10; }
  static Sorting vector(const unsigned char* text) {
    return fields(classifyDecimalWindow<true>(text));
  }
  static Sorting portable(const unsigned char* text) {
    return fields(classifyDecimalWindowPortable(text));
  }
};

// The 32-byte forms, where this build has them.
#if defined(VANTOR_AVX2_FORMS)
Sorting avx2Sorting(IntegerSse2, const unsigned char* text) {
  return fields(integer_run_avx2::classifyRunWindow(text));
}
Sorting avx2Sorting(DecimalSse2, const unsigned char* text) {
  return fields(decimal_run_avx2::classifyDecimalWindow(text));
}
#else
template <class Sse2Form>
Sorting avx2Sorting(Sse2Form, const unsigned char* text) {
  return Sse2Form::portable(text);
}
#endif

template <class Sse2Form>
struct Avx2 : Sse2Form {
  static bool available() { return avx2Available(); }
  static Sorting vector(const unsigned char* text) { return avx2Sorting(Sse2Form{}, text); }
};

template <class Form>
class WindowSorting : public ::testing::Test {};
using Forms = ::testing::Types<IntegerSse2, DecimalSse2, Avx2<IntegerSse2>, Avx2<DecimalSse2>>;
TYPED_TEST_SUITE(WindowSorting, Forms);

TYPED_TEST(WindowSorting, EveryByteAtEveryPlace) {
  if (!TypeParam::available()) GTEST_SKIP() << "no such vector form in this build or processor";
  unsigned char text[kRunWindow];
  for (size_t place = 0; place < kRunWindow; ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      for (size_t i = 0; i < kRunWindow; ++i) text[i] = TypeParam::usual(i);
      text[place] = static_cast<unsigned char>(byte);
      ASSERT_EQ(TypeParam::vector(text), TypeParam::portable(text)) << place << " " << byte;
    }
  }
}

TYPED_TEST(WindowSorting, RandomMixes) {
  if (!TypeParam::available()) GTEST_SKIP() << "no such vector form in this build or processor";
  unsigned char text[kRunWindow];
  std::mt19937 random(64);
  for (int round = 0; round < 100'000; ++round) {
    for (size_t i = 0; i < kRunWindow; ++i) {
      unsigned pick = random() % 512;
      text[i] = pick < 256   ? static_cast<unsigned char>(pick)
                : pick < 400 ? TypeParam::mixed(pick)
                             : ' ';
    }
    ASSERT_EQ(TypeParam::vector(text), TypeParam::portable(text)) << round;
  }
}

}  // namespace
}  // namespace textio
