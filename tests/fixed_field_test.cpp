// REAL items under Fw.d: the field texts, rounding of the exact binary value, carries, overflow,
// special values and the narrow-field rules; F8.3 and F10.3 against an exact reference.
#include "textio/writing/fixed_field.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "fixed_field_reference.h"

namespace textio {
namespace {

// The buffer starts as '?' in every position, so any character the writer leaves unwritten shows
// up in the comparison instead of passing by chance.
std::string field(float value, int32_t width, int32_t places) {
  std::string text(static_cast<size_t>(width), '?');
  renderFixedField(value, width, places, text.data());
  return text;
}

struct FieldCase {
  float value;
  int32_t width;
  int32_t places;
  const char* text;
};

// Each failing row reports its value and its Fw.d descriptor, so the failure can be found among
// the cases.
void expectFields(const FieldCase* begin, const FieldCase* end) {
  for (const FieldCase* c = begin; c != end; ++c) {
    EXPECT_EQ(field(c->value, c->width, c->places), c->text)
        << c->value << " in F" << c->width << "." << c->places;
  }
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(FixedField, PlainValues) {
  const FieldCase cases[] = {
      {0.0f, 10, 3, "     0.000"},
      {1.25f, 8, 3, "   1.250"},
      {-12.3456f, 8, 3, " -12.346"},
      {0.5f, 8, 3, "   0.500"},
      {52.5f, 8, 3, "  52.500"},
      {-4.25f, 8, 3, "  -4.250"},
      {1000.0f, 8, 3, "1000.000"},
      {1234.5f, 8, 3, "1234.500"},
      {0.25f, 8, 3, "   0.250"},
      {45.5f, 8, 3, "  45.500"},
      {-7.25f, 8, 3, "  -7.250"},
      {3.0f, 6, 0, "    3."},
      {123456.0f, 12, 1, "    123456.0"},
      {1.0e30f, 40, 2, "      1000000015047466219876688855040.00"},
      {std::numeric_limits<float>::denorm_min(), 8, 3, "   0.000"},
  };
  expectFields(std::begin(cases), std::end(cases));
}

// Halves are decided on the exact binary value, with ties going to the even digit: 0.0625 is
// exactly 62.5 thousandths and gives 0.062, while 0.1875 is 187.5 thousandths and gives 0.188.
TEST(FixedField, RoundingHalves) {
  const FieldCase cases[] = {
      {0.0625f, 8, 3, "   0.062"},  // exact half, 2 is even
      {0.1875f, 8, 3, "   0.188"},  // exact half, 7 is odd
      {0.3125f, 8, 3, "   0.312"}, {-0.0625f, 8, 3, "  -0.062"},
      {2.675f, 8, 3, "   2.675"},                          // stored as 2.67499995...
      {1.0005f, 8, 3, "   1.000"},                         // stored below the half
      {0.0005f, 8, 3, "   0.001"},                         // stored above the half
      {0.0004f, 8, 3, "   0.000"}, {0.5f, 5, 0, "   0."},  // half of a unit, 0 is even
      {1.5f, 5, 0, "   2."},       {2.5f, 5, 0, "   2."},
  };
  expectFields(std::begin(cases), std::end(cases));
}

// Rounding up can carry into a new leading digit: 999.9996 becomes 1000.000, which still fits in
// eight characters.
TEST(FixedField, Carrying) {
  const FieldCase cases[] = {
      {999.9996f, 8, 3, "1000.000"}, {9.9996f, 8, 3, "  10.000"}, {0.9996f, 8, 3, "   1.000"},
      {-9.9996f, 8, 3, " -10.000"},  {99.99f, 6, 1, " 100.0"},    {0.99951f, 5, 3, "1.000"},
  };
  expectFields(std::begin(cases), std::end(cases));
}

// The minus sign stays when the value rounds to zero. A field one or two characters too narrow
// first drops the leading zero, and then the sign too, but only for zero, as in ".000".
TEST(FixedField, NegativeZero) {
  const FieldCase cases[] = {
      {-0.0f, 10, 3, "    -0.000"}, {-0.0004f, 8, 3, "  -0.000"}, {-0.0f, 4, 3, ".000"},
      {-0.0f, 5, 3, "-.000"},       {-0.0f, 3, 3, "***"},         {-1e-30f, 6, 3, "-0.000"},
  };
  expectFields(std::begin(cases), std::end(cases));
}

// -999.9996 rounds to -1000.000, nine characters in a field of eight, so it is all asterisks;
// 9999.9995 is stored below the half and fits as 9999.999.
TEST(FixedField, FieldOverflow) {
  const FieldCase cases[] = {
      {123456.0f, 8, 3, "********"},
      {10000.0f, 8, 3, "********"},
      {-1234.5f, 8, 3, "********"},
      {-999.9996f, 8, 3, "********"},
      {9999.9995f, 8, 3, "9999.999"},  // stored as 9999.99902...
      {std::numeric_limits<float>::max(), 10, 3, "**********"},
      {1.0f, 1, 0, "*"},
  };
  expectFields(std::begin(cases), std::end(cases));
}

// Only the zero before the point may be dropped: -0.5 in F4.3 would also have to lose its sign, so
// it overflows.
TEST(FixedField, NarrowFields) {
  const FieldCase cases[] = {
      {0.5f, 4, 3, ".500"}, {-0.5f, 5, 3, "-.500"}, {-0.5f, 4, 3, "****"},   {0.5f, 3, 3, "***"},
      {0.0f, 4, 3, ".000"}, {1.5f, 4, 3, "****"},   {0.9996f, 4, 3, "****"},
  };
  expectFields(std::begin(cases), std::end(cases));
}

// NaN is written without a sign. +Inf gives up its plus sign to fit three characters, but -Inf
// cannot, so it becomes asterisks.
TEST(FixedField, SpecialValues) {
  const FieldCase cases[] = {
      {kNaN, 8, 3, "     NaN"},  {-kNaN, 8, 3, "     NaN"}, {kInf, 8, 3, "    +Inf"},
      {-kInf, 8, 3, "    -Inf"}, {kInf, 3, 1, "Inf"},       {-kInf, 3, 1, "***"},
      {kInf, 4, 1, "+Inf"},      {kNaN, 2, 1, "**"},        {kInf, 2, 1, "**"},
  };
  expectFields(std::begin(cases), std::end(cases));
}

// Floats around x: the nearest, and a few neighbours on each side.
template <typename Check>
void aroundValue(float x, Check check) {
  // Seven checks per call: x itself, then three floats on each side, reached by stepping nextafter
  // outward.
  float below = x;
  float above = x;
  check(x);
  for (int i = 0; i < 3; ++i) {
    below = std::nextafter(below, -kInf);
    above = std::nextafter(above, kInf);
    check(below);
    check(above);
  }
}

TEST(FixedFieldReference, F8p3AndF10p3) {
  uint64_t checked = 0;
  uint64_t mismatches = 0;
  std::string first;
  // Each float is checked in both widths; only the first mismatch is kept, with its bit pattern,
  // so that exact float can be rebuilt.
  auto check = [&](float x) {
    for (int width : {8, 10}) {
      ++checked;
      std::string ours = field(x, width, 3);
      std::string expected = reference::fixedField(x, width);
      if (ours != expected && mismatches++ == 0) {
        first = std::to_string(std::bit_cast<uint32_t>(x)) + " F" + std::to_string(width) +
                ".3: " + ours + " vs " + expected;
      }
    }
  };
  // A fixed seed makes every run check the same floats.
  std::mt19937_64 random(4);
  // Any bit pattern.
  for (int i = 0; i < 400'000; ++i) check(std::bit_cast<float>(static_cast<uint32_t>(random())));
  // Values inside the fields' range, both signs.
  std::uniform_real_distribution<float> inRange(-200'000.0f, 200'000.0f);
  for (int i = 0; i < 400'000; ++i) check(inRange(random));
  std::uniform_real_distribution<float> small(-2.0f, 2.0f);
  for (int i = 0; i < 200'000; ++i) check(small(random));
  // Next to every rounding half k + 1/2 thousandths: all of them below 100, a sample beyond.
  for (int k = 0; k < 100'000; ++k) {
    // For k below 100000, (k + 0.5) / 1000 reaches every rounding half below 100.
    aroundValue((k + 0.5f) / 1000.0f, check);
    aroundValue(-(k + 0.5f) / 1000.0f, check);
  }
  std::uniform_int_distribution<int> halves(100'000, 999'999'999);
  for (int i = 0; i < 100'000; ++i) {
    // The half is formed in double and only then narrowed, giving the float nearest to it.
    float x = static_cast<float>((halves(random) + 0.5) / 1000.0);
    aroundValue(x, check);
    aroundValue(-x, check);
  }
  // The overflow bounds of both fields, after rounding.
  for (float bound : {9999.9995f, -999.9995f, 999999.9995f, -99999.9995f, 999.9995f, -99.9995f,
                      0.9995f, -0.9995f, 0.0005f, -0.0005f}) {
    float x = bound;
    // Stepping back 2000 floats and then forward 4000 covers the bound and 2000 neighbours on each
    // side of it.
    for (int i = 0; i < 2000; ++i) x = std::nextafter(x, -kInf);
    for (int i = 0; i < 4000; ++i) {
      check(x);
      x = std::nextafter(x, kInf);
    }
  }
  EXPECT_EQ(mismatches, 0u) << first;
  // The loops make about 7.7 million checks: 2 million from the three random loops, 5.6 million
  // around the halves, and 80000 at the bounds. This floor catches loops that stop early.
  EXPECT_GT(checked, 3'000'000u);
}

}  // namespace
}  // namespace textio
