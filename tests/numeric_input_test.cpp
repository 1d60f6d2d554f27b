// INTEGER and REAL values through whole read statements: the grammar, the integer range, the
// special spellings of reals, a few conversions end to end, and every condition text.
#include <cstring>
#include <string>

#include "tests/reader_fixture.h"

namespace readertest {
namespace {

struct Case {
  const char* input;
  const char* items;
  // A "-" here marks an item the statement left untouched, as in "6/", where the slash ends the
  // list before the second real.
  const char* values;
};

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.input << "\" into " << c.items; }

class Values : public ReaderTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Values, AreReadWithoutCondition) {
  const Case& c = GetParam();
  open(std::string(c.input) + "\n");
  Statement statement = read(c.items);
  // Every case here must complete; one that raises a condition fails on the outcome before its
  // values are compared.
  EXPECT_EQ(statement.outcome, textio::kOutcomeCompleted);
  EXPECT_EQ(statement.values, c.values);
}

// Leading zeros of any length, both signs, comma and slash as separators, and a repeat count r*v
// whose value may carry its own sign: "3*-4" fills three items with -4.
INSTANTIATE_TEST_SUITE_P(
    IntegerGrammar, Values,
    ::testing::Values(Case{"007", "I", "7"}, Case{"-0", "I", "0"}, Case{"+5", "I", "5"},
                      Case{"2147483647", "I", "2147483647"},
                      Case{"-2147483647", "I", "-2147483647"},
                      Case{"0000000000000000000000012", "I", "12"}, Case{"3,-4/", "II", "3 -4"},
                      Case{"3*-4", "III", "-4 -4 -4"}, Case{"2*+0 1", "III", "0 0 1"}));

// D and E exponent letters in either case; a sign alone after the mantissa starts an exponent
// ("1.5-3" is 1.5e-3, "2+4" is 2e4); a mantissa with no digits, such as ".", "-" or "+e5", is a
// zero with that sign; exponents far out of range saturate to infinity or zero instead of failing.
INSTANTIATE_TEST_SUITE_P(
    RealGrammar, Values,
    ::testing::Values(
        Case{"1", "R", "1"}, Case{"1.5D2 1.5e+2 1.5d2 1.5E2", "RRRR", "150 150 150 150"},
        Case{"1.5-3", "R", "0.00150000001"}, Case{"2+4", "R", "20000"}, Case{"-.5", "R", "-0.5"},
        Case{".", "R", "0"}, Case{"-", "R", "-0"}, Case{"+", "R", "0"}, Case{"-.e5", "R", "-0"},
        Case{"+e5 -d-2", "RR", "0 -0"}, Case{"5. .5 2.50", "RRR", "5 0.5 2.5"},
        Case{"1e0 1E-0 1e+00001", "RRR", "1 1 10"}, Case{"-0", "R", "-0"},
        Case{"0e999999 -0e999999", "RR", "0 -0"}, Case{"000.000e-999", "R", "0"},
        Case{"1e99999999999999999999 -1e99999999999999999999", "RR", "inf -inf"},
        Case{"1e-99999999999999999999", "R", "0"}, Case{"2*.5", "RR", "0.5 0.5"},
        Case{"2*-3e1", "RR", "-30 -30"}, Case{"4,5", "RR", "4 5"}, Case{"6/", "RR", "6 -"}));

// 16777217 is 2^24 + 1, halfway between 16777216 and 16777218, and goes to the even 16777216;
// 16777219 goes to 16777220 the same way. 3.4028236e38 rounds past the largest float and becomes
// inf, and 1e-40 lands on a subnormal.
INSTANTIATE_TEST_SUITE_P(
    Rounding, Values,
    ::testing::Values(Case{"0.1", "R", "0.100000001"}, Case{"16777216", "R", "16777216"},
                      Case{"16777217", "R", "16777216"}, Case{"16777219", "R", "16777220"},
                      Case{"99999999", "R", "100000000"},
                      Case{"3.4028235e38", "R", "3.40282347e+38"}, Case{"3.4028236e38", "R", "inf"},
                      Case{"1e39 -1e39", "RR", "inf -inf"}, Case{"1e-46 -1e-46", "RR", "0 -0"},
                      Case{"1e-40", "R", "9.9999461e-41"}, Case{"123.456", "R", "123.456001"}));

// Spellings match in any case, "inf" and "infinity" alike; a NaN prints as "nan:" and its bit
// pattern, nan(F) giving 7F80000F and both nan(0) and nan(800000) giving 7FC00000; "nan5" and
// "inf2" show the spelling ends where its letters end and the rest starts the next item.
INSTANTIATE_TEST_SUITE_P(
    SpecialSpellings, Values,
    ::testing::Values(Case{"INF -Infinity +inf iNfInItY", "RRRR", "inf -inf inf inf"},
                      Case{"NaN", "R", "nan:7F8EA46B"}, Case{"-nan", "R", "nan:FF8EA46B"},
                      Case{"nan(F)", "R", "nan:7F80000F"}, Case{"nan(0)", "R", "nan:7FC00000"},
                      Case{"-nan()", "R", "nan:FFC00000"}, Case{"nan(aBc)", "R", "nan:7F800ABC"},
                      Case{"nan(FFFFFFFF)", "R", "nan:7FFFFFFF"},
                      Case{"nan(800001)", "R", "nan:7F800001"},
                      Case{"nan(800000)", "R", "nan:7FC00000"},
                      Case{"nan5", "RR", "nan:7F8EA46B 5"}, Case{"inf,2", "RR", "inf 2"},
                      Case{"inf2", "RR", "inf 2"}, Case{"nan()7", "RR", "nan:7FC00000 7"}));

TEST_F(ReaderTest, OneValueSpelledOverTwoItems) {
  // What follows a complete spelling begins the next value directly.
  open("infx\n");
  // The real stops after "inf", so the character item reads the "x" that follows with no separator
  // between them.
  std::vector<Item> items = itemsOf("RC");
  EXPECT_EQ(readStatement(items, false), textio::kOutcomeCompleted);
  EXPECT_EQ(show(items), "inf [x]");
}

TEST_F(ReaderTest, ThousandDigitMantissaJustPastAHalfway) {
  // 1 + 2^-24 is the halfway point between 1 and the next float; one unit in the 1000th digit
  // past it must round up.
  std::string digits = "1.000000059604644775390625";
  // Pads the 26-character halfway text with zeros to 1000 characters and appends a 1, so only the
  // 1001st character lifts the value above the tie.
  digits += std::string(1000 - digits.size(), '0') + "1";
  // The second value is the bare halfway text, its first 26 characters, which ties to even and
  // stays 1.
  open(digits + " " + digits.substr(0, 26) + "\n");
  EXPECT_EQ(read("RR").values, "1.00000012 1");
}

class Conditions : public ReaderTest, public ::testing::WithParamInterface<Failure> {};

// With the outcome requested: outcome 1, the failing item and the rest untouched.
TEST_P(Conditions, ComeBackAsErrorOutcome) {
  const Failure& c = GetParam();
  open(std::string(c.input) + "\n");
  std::vector<Item> items = itemsOf(c.items);
  EXPECT_EQ(readStatement(items, true), textio::kOutcomeError);
  std::string shown = show(items);
  // The last item shows "-" whether it is the failing item or one after it: "2*2147483648" fails
  // on item 1 and leaves item 2 untouched.
  EXPECT_EQ(shown.substr(shown.size() - 1), "-") << shown;
}

TEST_P(Conditions, EndTheRunWithTheirText) {
  const Failure& c = GetParam();
  open(std::string(c.input) + "\n");
  // Without the outcome requested the condition ends the process with kExitRuntimeFailure, and the
  // pattern needs the text right after ": " and at the end of the output.
  EXPECT_EXIT(readOrFail(c.items), ::testing::ExitedWithCode(textio::kExitRuntimeFailure),
              std::string(": ") + c.message + "\n$");
}

// A point, exponent or stray byte after the digits, a sign with no digits, a blank after a sign, a
// negative or signless repeat, or a quoted value in an integer item.
INSTANTIATE_TEST_SUITE_P(
    BadInteger, Conditions,
    ::testing::Values(Failure{"12.5", "I", "Bad integer for item 1 in list input"},
                      Failure{"1 1e3", "II", "Bad integer for item 2 in list input"},
                      Failure{"5;", "I", "Bad integer for item 1 in list input"},
                      Failure{"-5;", "I", "Bad integer for item 1 in list input"},
                      Failure{"+", "I", "Bad integer for item 1 in list input"},
                      Failure{"1 2 -", "III", "Bad integer for item 3 in list input"},
                      Failure{"- 5", "I", "Bad integer for item 1 in list input"},
                      Failure{"99999999999x", "I", "Bad integer for item 1 in list input"},
                      Failure{"3*x", "I", "Bad integer for item 1 in list input"},
                      Failure{"-3*5", "I", "Bad integer for item 1 in list input"},
                      Failure{"3*+", "I", "Bad integer for item 1 in list input"},
                      Failure{"#", "I", "Bad integer for item 1 in list input"},
                      Failure{"'5'", "I", "Bad integer for item 1 in list input"}));

// -2147483648 overflows too although it equals INT32_MIN, so the accepted range is ±2147483647; a
// repeated value that overflows is reported against the first item it fills.
INSTANTIATE_TEST_SUITE_P(
    IntegerOverflow, Conditions,
    ::testing::Values(Failure{"2147483648", "I", "Integer overflow while reading item 1"},
                      Failure{"1 -2147483648", "II", "Integer overflow while reading item 2"},
                      Failure{"99999999999999999999999", "I",
                              "Integer overflow while reading item 1"},
                      Failure{"2*2147483648", "II", "Integer overflow while reading item 1"}));

// An exponent letter with no digits after it, a second point, a sign with nothing after it ("1-"),
// a leading exponent letter, and a repeat count on inf, refused though "2*.5" reads.
INSTANTIATE_TEST_SUITE_P(
    BadReal, Conditions,
    ::testing::Values(Failure{"1e", "R", "Bad real number in item 1 of list input"},
                      Failure{"1e+", "R", "Bad real number in item 1 of list input"},
                      Failure{"1.2.3", "R", "Bad real number in item 1 of list input"},
                      Failure{"1.5q2", "R", "Bad real number in item 1 of list input"},
                      Failure{"1 2 3 4 12x", "RRRRR", "Bad real number in item 5 of list input"},
                      Failure{"#", "R", "Bad real number in item 1 of list input"},
                      Failure{"e5", "R", "Bad real number in item 1 of list input"},
                      Failure{"2*inf", "R", "Bad real number in item 1 of list input"},
                      Failure{"2*-inf", "R", "Bad real number in item 1 of list input"},
                      Failure{"1e5.", "R", "Bad real number in item 1 of list input"},
                      Failure{"1-", "R", "Bad real number in item 1 of list input"},
                      Failure{"1e-+3", "R", "Bad real number in item 1 of list input"},
                      Failure{"+-", "R", "Bad real number in item 1 of list input"},
                      Failure{"'1'", "R", "Bad real number in item 1 of list input"}));

// Incomplete or overlong spellings get "Bad infinity" or "Bad not-a-number", as do a payload with
// a non-hex digit, no closing parenthesis or a blank inside.
INSTANTIATE_TEST_SUITE_P(
    BadSpecialSpelling, Conditions,
    ::testing::Values(Failure{"infinite", "R", "Bad infinity in item 1 of list input"},
                      Failure{"ix", "R", "Bad infinity in item 1 of list input"},
                      Failure{"-in", "R", "Bad infinity in item 1 of list input"},
                      Failure{"infin", "R", "Bad infinity in item 1 of list input"},
                      Failure{"nax", "R", "Bad not-a-number in item 1 of list input"},
                      Failure{"n", "R", "Bad not-a-number in item 1 of list input"},
                      Failure{"nan(G)", "R", "Bad not-a-number in item 1 of list input"},
                      Failure{"nan(12", "R", "Bad not-a-number in item 1 of list input"},
                      Failure{"nan( 1)", "R", "Bad not-a-number in item 1 of list input"}));

TEST_F(ReaderTest, BadBytesInRealValues) {
  // Three records: a 0xFF byte, a NUL byte, and "1" followed by NUL; each read takes the next
  // record and must come back as an error, not a value.
  open(std::string("\xff\n\0\n1\0\n", 7));
  EXPECT_EQ(read("R").outcome, textio::kOutcomeError);
  EXPECT_EQ(read("R").outcome, textio::kOutcomeError);
  EXPECT_EQ(read("R").outcome, textio::kOutcomeError);
}

// The samples' fast path and the general path agree around 2^24 and at eight digits.
TEST_F(ReaderTest, PlainDigitRunsAroundTheFastPath) {
  // 16777217 and 016777216 both round to 16777216; 99999999 has eight digits and rounds to 1e8;
  // 000000001 has nine characters and still reads 1; "12345678x" fails the ninth item, which stays
  // "-".
  open("16777215 16777216 16777217 016777216 00000001 000000001 99999999 0 12345678x\n");
  Statement statement = read("RRRRRRRRR");
  EXPECT_EQ(statement.outcome, textio::kOutcomeError);
  EXPECT_EQ(statement.values, "16777215 16777216 16777216 16777216 1 1 100000000 0 -");
}

}  // namespace
}  // namespace readertest
