// Decimal to binary32 conversion: rounding at halves, range edges, subnormals, long mantissas,
// zeros by the thousand, saturated exponents and signed zeros.
#include "textio/decimal/decimal_to_float.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/split_decimal.h"
#include "textio/decimal/exact_float_comparison.h"

// Counts the allocations of this test program, so that a test can show a stretch makes none.
namespace {
size_t allocationCount = 0;
}  // namespace

// All kept out of line: inlined, GCC 12 takes malloc and free for a mismatched pair.
[[gnu::noinline]] void* operator new(size_t size) {
  ++allocationCount;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  std::abort();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace textio {
namespace {

struct Case {
  std::string text;
  uint32_t bits;
};

uint32_t convertBits(const std::string& text) {
  return std::bit_cast<uint32_t>(decimalToFloat(splitDecimal(text)));
}

void expectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(convertBits(c.text), c.bits)
        << (c.text.size() > 80
                ? c.text.substr(0, 60) + "... (" + std::to_string(c.text.size()) + " characters)"
                : c.text);
  }
}

std::string zeros(size_t count) { return std::string(count, '0'); }
std::string nines(size_t count) { return std::string(count, '9'); }

// Builds long case texts by appending; a chain of operator+ starting from a literal trips a
// false -Wrestrict warning of GCC 12.
template <typename... Parts>
std::string join(const Parts&... parts) {
  std::string text;
  (text.append(parts), ...);
  return text;
}

// Exact decimal expansions of binary32 midpoints.
const std::string kOnePlusHalfUnit = "1.000000059604644775390625";                 // 1 + 2^-24
const std::string kOnePlusThreeHalfUnits = "1.000000178813934326171875";           // 1 + 3 x 2^-24
const std::string kOverflowThreshold = "340282356779733661637539395458142568448";  // 2^128-2^103
const std::string kHalfLeastSubnormal =                                            // 2^-150
    "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094"
    "181060791015625e-46";
const std::string kThreeHalvesLeastSubnormal =  // 3 x 2^-150
    "2.10194769648722560638559437493487419692039291281477365763560242583468662402879090222995728"
    "2543182373046875e-45";
// (2^24 - 1) x 2^-150, between the largest subnormal and the least normal: 113 significant
// digits, the most any midpoint has.
const std::string kSubnormalTopMidpointDigits =
    "11754942807573642917278829910357665133228589927589904276829631184250030649651730385585324256"
    "680905818939208984375";
const std::string kSubnormalTopMidpoint = join("0.", kSubnormalTopMidpointDigits, "e-37");

TEST(DecimalToFloat, CommonValues) {
  expectAll({{"0.1", 0x3DCCCCCD},
             {"1", 0x3F800000},
             {"123.456", 0x42F6E979},
             {"1.5e-3", 0x3AC49BA6},
             {"65535", 0x477FFF00},
             {"1e10", 0x501502F9},
             {"12345678901234567890", 0x5F2B54AA},
             {"3.14159265358979323846264338327950288", 0x40490FDB}});
}

TEST(DecimalToFloat, RoundingHalves) {
  expectAll({{"16777217", 0x4B800000},  // tie, to the even 16777216
             {"16777219", 0x4B800002},  // tie, to the even 16777220
             {"16777218", 0x4B800001},
             {"33554435", 0x4C000001},  // between ties: nearest
             {"8388608.5", 0x4B000000},
             {"8388609.5", 0x4B000002},
             {kOnePlusHalfUnit, 0x3F800000},
             {kOnePlusThreeHalfUnits, 0x3F800002},
             {"1.000000059604644775390624", 0x3F800000},
             {"1.000000059604644775390626", 0x3F800001},
             {"16777217.000000000000000000001", 0x4B800001},
             {"16777216.999999999999999999999", 0x4B800000}});
}

TEST(DecimalToFloat, RangeEdges) {
  expectAll({{"3.4028235e38", 0x7F7FFFFF},
             {"3.4028236e38", 0x7F800000},
             {"3.40282346638528859811704183484516925440e38", 0x7F7FFFFF},  // largest, exactly
             {kOverflowThreshold, 0x7F800000},  // the midpoint above the largest rounds up
             {"340282356779733661637539395458142568447", 0x7F7FFFFF},
             {join("340282356779733661637539395458142568447.", nines(200)), 0x7F7FFFFF},
             {"1e39", 0x7F800000},
             {"-1e39", 0xFF800000},
             {"9.99999999e38", 0x7F800000},
             {"1.17549435082228750797e-38", 0x00800000},  // least normal
             {"1.1754942e-38", 0x007FFFFF}});
}

TEST(DecimalToFloat, Subnormals) {
  expectAll({{"1.40129846e-45", 0x00000001},
             {"1e-45", 0x00000001},
             {kHalfLeastSubnormal, 0x00000000},  // the tie at 2^-150 goes to zero
             {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300"
              "743319094181060791015625001e-46",
              0x00000001},
             {"7.006492321624085354618647916449580656401309709382578858785341419448955413429303007"
              "43319094181060791015624999e-46",
              0x00000000},
             {"7.0064923216240854e-46", 0x00000001},
             {"7.0064923216240853e-46", 0x00000000},
             {"1e-46", 0x00000000},
             {"-1e-46", 0x80000000},
             {"1e-40", 0x000116C2},
             {kThreeHalvesLeastSubnormal, 0x00000002},  // tie, to the even 2 units
             {kSubnormalTopMidpoint, 0x00800000},       // tie, to the even least normal
             {"1.1754942807573642917278829910357665133228589927589904276829631184250030649651730"
              "385585324256680905818939208984374e-38",
              0x007FFFFF}});
}

// Every digit counts: a halfway value followed by a thousand zeros and then a one rounds up,
// and the same value less one unit in its thousandth digit rounds down.
TEST(DecimalToFloat, EveryDigitCounts) {
  expectAll(
      {{join(kOnePlusHalfUnit, zeros(1000), "1"), 0x3F800001},
       {join("1.000000059604644775390624", nines(1000)), 0x3F800000},
       {join(kOnePlusHalfUnit, zeros(1000)), 0x3F800000},
       {join(kOnePlusThreeHalfUnits, zeros(1000), "1"), 0x3F800002},
       {join("16777217.", zeros(1000), "1"), 0x4B800001},
       {join(kOverflowThreshold, ".", zeros(1000)), 0x7F800000},
       {join("340282356779733661637539395458142568447.", nines(1000)), 0x7F7FFFFF},
       {join("0.", kSubnormalTopMidpointDigits, zeros(1000), "1e-37"), 0x00800000},
       {join("0.", kSubnormalTopMidpointDigits.substr(0, 112), "4", nines(1000), "e-37"),
        0x007FFFFF},
       {join("2.101947696487225606385594374934874196920392912814773657635602425834686624028790902"
             "2299572825431823730468749",
             nines(1000), "e-45"),
        0x00000001}});
}

// Beyond kSignificantDigitsThatMatter digits only whether a nonzero digit remains counts.
TEST(DecimalToFloat, DigitsThatMatterBound) {
  ASSERT_EQ(kSignificantDigitsThatMatter, static_cast<int64_t>(kSubnormalTopMidpointDigits.size()));
  const std::string cut = kSubnormalTopMidpointDigits.substr(0, 112);
  expectAll({{join("0.", cut, "e-37"), 0x007FFFFF},
             {join("0.", cut, "5e-37"), 0x00800000},
             {join("0.", cut, "50000001e-37"), 0x00800000}});
}

TEST(DecimalToFloat, ZerosByTheThousand) {
  expectAll({{join(zeros(5000), "1.5", zeros(5000)), 0x3FC00000},
             {join("0.", zeros(2999), "15e3000"), 0x3FC00000},
             {join("15", zeros(3000), "e-3001"), 0x3FC00000},
             {join(zeros(3000), ".", zeros(3000), "1e3001"), 0x3F800000},
             {join("1", zeros(100000), "e-100000"), 0x3F800000},
             {join("0.", zeros(100000), "1e100001"), 0x3F800000},
             {join("1", zeros(38), "."), 0x7E967699},
             {join("1", zeros(39)), 0x7F800000},
             {join("0.", zeros(45), "1"), 0x00000000}});
}

TEST(DecimalToFloat, HugeExponents) {
  expectAll({{"1e1000000000000000000", 0x7F800000},
             {"1e99999999999999999999", 0x7F800000},
             {"-1e99999999999999999999", 0xFF800000},
             {"1e-99999999999999999999", 0x00000000},
             {"-1e-99999999999999999999", 0x80000000},
             {"0e999999", 0x00000000},
             {join("0.", zeros(1000), "e1000000000000000000"), 0x00000000},
             {join(zeros(1000), "1e-1000000000000000000"), 0x00000000},
             {join("1", zeros(1000), "e-1000000000000000000"), 0x00000000},
             {join("0.", zeros(1000), "1e-1000000000000000000"), 0x00000000},
             {join("0.", zeros(1000), "1e1000000000000000000"), 0x7F800000}});
}

TEST(DecimalToFloat, NegativeZero) {
  expectAll({{"-0", 0x80000000},
             {"-0.000e5", 0x80000000},
             {"-", 0x80000000},
             {"-.", 0x80000000},
             {"-.e5", 0x80000000},
             {"+", 0x00000000},
             {".", 0x00000000},
             {join("-", zeros(2000)), 0x80000000},
             {"-1.5", 0xBFC00000}});
}

// Every path, the exact one with a thousand digits included, works on the stack.
TEST(DecimalToFloat, NoAllocation) {
  const std::vector<std::string> texts = {"123.456",
                                          "1.2345678e-20",
                                          kSubnormalTopMidpoint,
                                          join(kOnePlusHalfUnit, zeros(1000), "1"),
                                          join("1", zeros(1000), "e-1000"),
                                          "16777217"};
  std::vector<DecimalText> numbers;
  for (const std::string& text : texts) numbers.push_back(splitDecimal(text));
  size_t before = allocationCount;
  float sum = 0;
  for (const DecimalText& number : numbers) sum += decimalToFloat(number);
  EXPECT_EQ(allocationCount, before);
  EXPECT_GT(sum, 0.0f);
}

TEST(DecimalToFloat, NullPointersForEmptyParts) {
  DecimalText number;
  number.exponent = 5;
  EXPECT_EQ(std::bit_cast<uint32_t>(decimalToFloat(number)), 0u);
  number.negative = true;
  EXPECT_EQ(std::bit_cast<uint32_t>(decimalToFloat(number)), 0x80000000u);
}

}  // namespace
}  // namespace textio
