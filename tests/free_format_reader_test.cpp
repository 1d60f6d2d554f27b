// Free-format read statements against scratch files: separators, null values, the slash,
// character values, repeat counts, the records each statement consumes, and the conditions.
#include <algorithm>
#include <string>

#include "tests/reader_fixture.h"

namespace readertest {
namespace {

struct Case {
  const char* input;
  const char* items;
  const char* values;
  textio::StatementOutcome outcome = textio::kOutcomeCompleted;
};

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.input << "\" into " << c.items; }

class ReadCases : public ReaderTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ReadCases, StoresExactly) {
  const Case& c = GetParam();
  open(c.input);
  Statement statement = read(c.items);
  EXPECT_EQ(statement.values, c.values);
  EXPECT_EQ(statement.outcome, c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Separators, ReadCases,
    ::testing::Values(Case{"1,,3\n", "III", "1 - 3"}, Case{"1 2\n3\n", "III", "1 2 3"},
                      Case{"1,\n2\n", "II", "1 2"}, Case{"1\t2\r3\r\n", "III", "1 2 3"},
                      Case{"  1 ,2 , 3  ,\t4\n", "IIII", "1 2 3 4"},
                      Case{"1 ,, 2\n", "III", "1 - 2"}, Case{",5\n", "II", "- 5"},
                      Case{",,,\n", "III", "- - -"}, Case{"1,\n,2\n", "III", "1 - 2"},
                      Case{"\n\n   \n\t\n7\n", "I", "7"}, Case{"abc,def\n", "CC", "[abc] [def]"}));

INSTANTIATE_TEST_SUITE_P(
    Slash, ReadCases,
    ::testing::Values(Case{"1 / 3\n", "III", "1 - -"}, Case{"/ 1 2\n", "III", "- - -"},
                      Case{"1,/,3\n", "III", "1 - -"}, Case{"1/2\n", "II", "1 -"},
                      Case{"dir/img\n", "CC", "[dir] -"}, Case{"a,/\nb\n", "CC", "[a] -"},
                      Case{"1 2/\n", "II", "1 2"}, Case{"'a/b'/c\n", "CC", "[a/b] -"}));

INSTANTIATE_TEST_SUITE_P(
    CharacterValues, ReadCases,
    ::testing::Values(Case{"'a b'\n", "C", "[a b]"}, Case{"'it''s'\n", "C", "[it's]"},
                      Case{"'ab\ncd'\n", "C", "[abcd]"}, Case{"'a\n\n'\n", "C", "[a]"},
                      Case{"'ab'cd\n", "CC", "[ab] [cd]"}, Case{"\"x'y\"\n", "C", "[x'y]"},
                      Case{"'x\"\"y'\n", "C", "[x\"\"y]"}, Case{"\"a\"\"b\"\n", "C", "[a\"b]"},
                      Case{"12x\n", "C", "[12x]"}, Case{"12\n", "C", "[12]"},
                      Case{"a'b c\n", "CC", "[a'b] [c]"},
                      Case{"#pixsiz 0.25\n", "CC", "[#pixsiz] [0.25]"},
                      Case{"'a,b c/d\te'\n", "C", "[a,b c/d\te]"}, Case{"'a'\n", "C", "[a]"},
                      Case{"'a'\n'b'\n", "CC", "[a] [b]"}, Case{"'''a'''\n", "C", "['a']"}));

INSTANTIATE_TEST_SUITE_P(
    RepeatCounts, ReadCases,
    ::testing::Values(Case{"2*5\n", "II", "5 5"}, Case{"2*5 6\n", "III", "5 5 6"},
                      Case{"3* 7\n", "IIII", "- - - 7"}, Case{"3*,7\n", "IIII", "- - - 7"},
                      Case{"2*/ 7\n", "III", "- - -"}, Case{"3*1 4\n", "II", "1 1"},
                      Case{"2*-5\n", "II", "-5 -5"}, Case{"2*+5\n", "RR", "5 5"},
                      Case{"2*.5\n", "RR", "0.5 0.5"}, Case{"2*-.5\n", "RR", "-0.5 -0.5"},
                      Case{"3*x\n", "C3CC", "[x] [x] [x]"}, Case{"2*'a b'\n", "CC", "[a b] [a b]"},
                      Case{"2*abcdef\n", "C3C10", "[abc] [abcdef]"},
                      Case{"2*\n5\n", "III", "- - 5"}, Case{"200000000*1\n", "II", "1 1"},
                      Case{"01*4\n", "I", "4"}, Case{"2*\"q\"\n", "CC", "[q] [q]"},
                      Case{"2*7,3\n", "III", "7 7 3"}, Case{"2*7,,3\n", "IIII", "7 7 - 3"},
                      Case{"1 2*", "III", "1 - -"}));

INSTANTIATE_TEST_SUITE_P(
    NullValues, ReadCases,
    ::testing::Values(Case{",1\n", "RR", "- 1"}, Case{"1,,2\n", "RRR", "1 - 2"},
                      Case{"1, ,2\n", "RRR", "1 - 2"}, Case{"1,\n,2\n", "CCC", "[1] - [2]"},
                      Case{"''\n", "C", "[]"}, Case{"'',x\n", "CC", "[] [x]"}));

// Items after the first whose value is not a plain digit run leave the samples' path for the
// general one, and come back to it afterwards.
INSTANTIATE_TEST_SUITE_P(
    LeavingThePlainPath, ReadCases,
    ::testing::Values(Case{"1 2*3 4 5\n", "RRRRR", "1 3 3 4 5"},
                      Case{"1 2*, 4\n", "RRRR", "1 - - 4"},
                      Case{"1 -2.5 3 +4 .5\n", "RRRRR", "1 -2.5 3 4 0.5"},
                      Case{"1 2,3 ,4\n", "RRRR", "1 2 3 4"}, Case{"1 2/ 3\n", "RRR", "1 2 -"},
                      Case{"1 inf nan 2\n", "RRRR", "1 inf nan:7F8EA46B 2"},
                      Case{"1 123456789 16777217 2\n", "RRRR", "1 123456792 16777216 2"},
                      Case{"1 'a' b 3*c\n", "RCCCCC", "1 [a] [b] [c] [c] [c]"},
                      Case{"1 2\n3\n\n 4\n", "RRRR", "1 2 3 4"},
                      Case{"1 x 3\n", "RRR", "1 - -", textio::kOutcomeError},
                      Case{"1 0*3 4\n", "RRR", "1 - -", textio::kOutcomeError},
                      Case{"1 2 3", "RRRR", "1 2 3 -", textio::kOutcomeEndOfFile}));

// Samples after one blank with up to six digits and a terminator among the eight characters
// at the position are stored in place; longer runs, other separators, a record end within
// those eight characters and digits that go on as a real value take the longer ways.
INSTANTIATE_TEST_SUITE_P(
    ThePlainSamplePath, ReadCases,
    ::testing::Values(Case{"1 999999 1000000 9999999 16777216 16777217 99999999 2\n", "RRRRRRRR",
                           "1 999999 1000000 9999999 16777216 16777216 100000000 2"},
                      Case{"1 0 000000 0000000 00000012 012\n", "RRRRRR", "1 0 0 0 12 12"},
                      Case{"1 123456 \n7 1234567 \n1 123456\n", "RRRRRR",
                           "1 123456 7 1234567 1 123456"},
                      Case{"1 22 333\n4444 55555\n", "RRRRR", "1 22 333 4444 55555"},
                      Case{"1 12\n34 5\n", "RRRR", "1 12 34 5"},
                      Case{"1 2,3\t4\r5/ 6\n", "RRRRRR", "1 2 3 4 5 -"},
                      Case{"1  2   3 4\n", "RRRR", "1 2 3 4"},
                      Case{"1 25e1 2.5 3d1 4-0 5+1 7\n", "RRRRRRR", "1 250 2.5 30 4 50 7"},
                      Case{"1 2*3 4 12x 5\n", "RRRRRR", "1 3 3 4 - -", textio::kOutcomeError}));

// Decimal samples of up to seven digits on either side of the point, within sixteen characters,
// are converted in place; the exact halfway point between two floats, longer digit runs and
// other forms take the general conversion.
INSTANTIATE_TEST_SUITE_P(
    ThePlainDecimalPath, ReadCases,
    ::testing::Values(
        Case{"1 1234.567 .5 12. 0.1 46442.099 0.0000001 1.0000001 9999999.9999999 7\n",
             "RRRRRRRRRR",
             "1 1234.56702 0.5 12 0.100000001 46442.0977 1.00000001e-07 1.00000012 10000000 7"},
        Case{"1 8388608.5 8388609.5 1677721.7 16777216.5 12345678.5 1.12345678 7\n", "RRRRRRRR",
             "1 8388608 8388610 1677721.75 16777216 12345678 1.12345684 7"},
        Case{"1 1.5,2.5\t3.5/ 4.5\n", "RRRRR", "1 1.5 2.5 3.5 -"},
        Case{"1 -1.5 1.5e1 2.5-1 0.25\n1.75\n", "RRRRRR", "1 -1.5 15 0.25 0.25 1.75"},
        Case{"1 1.2.3 4\n", "RRR", "1 - -", textio::kOutcomeError},
        Case{"1 . 2\n", "RRR", "1 0 2"}));

// A value of no characters is not a null value: it stores blanks over the whole item.
TEST_F(ReaderTest, EmptyQuotedValueStoresBlanks) {
  open("'' '#'\n");
  std::vector<Item> items = itemsOf("C15C15");
  EXPECT_EQ(readStatement(items, false), textio::kOutcomeCompleted);
  EXPECT_EQ(items[0].characters, std::string(15, ' '));
  EXPECT_EQ(items[1].characters, "#" + std::string(14, ' '));
}

TEST_F(ReaderTest, LongUndelimitedValueIsCutNotLeftOver) {
  std::string word(70, 'w');
  word[59] = 'x';
  word[60] = 'y';
  open(word + " next\n");
  std::vector<Item> items = itemsOf("C60C60");
  readStatement(items, false);
  EXPECT_EQ(items[0].characters, word.substr(0, 60));
  EXPECT_EQ(items[1].characters, "next" + std::string(56, ' '));
}

// Whether a CHARACTER value lost characters other than blanks to its item, for the parameter
// file's names; what the item stores is the same either way.
TEST_F(ReaderTest, CharacterItemTellsWhetherItsValueWasCut) {
  const struct {
    std::string record;
    bool cut;
    std::string stored;  // "" for an item that keeps its value
  } cases[] = {
      {"abc", false, "abc       "},
      {"wwwwwwwwww", false, "wwwwwwwwww"},
      {"wwwwwwwwwwx", true, "wwwwwwwwww"},
      {"'abc" + std::string(20, ' ') + "'", false, "abc       "},
      {"'abc" + std::string(8, ' ') + "x'", true, "abc       "},
      {"'abcdefgh'x'", false, "abcdefgh  "},  // the value ends at the closing quote
      {"2*wwwwwwwwwwx", true, "wwwwwwwwww"},
      {",abcdefghijkl", false, ""},  // a null value: nothing stored, nothing cut
  };
  for (const auto& c : cases) {
    open(c.record + "\n");
    char item[10];
    std::memset(item, '?', sizeof item);
    bool cut = !c.cut;
    textio::beginStatement("vantor16bit", 49, false, false);
    textio::TextUnit* unit = textio::startRead(kUnit);
    textio::beginFreeFormatRead(*unit);
    textio::readCharacterItem(item, sizeof item, cut);
    textio::discardRecordRest();
    textio::finishRead(unit, false);
    textio::endStatement();
    EXPECT_EQ(cut, c.cut) << c.record;
    EXPECT_EQ(std::string(item, sizeof item), c.stored.empty() ? std::string(10, '?') : c.stored)
        << c.record;
  }
}

TEST_F(ReaderTest, BytesNulAnd255AreOrdinaryCharacters) {
  open(std::string("a\0b\xff c\n", 8));
  std::vector<Item> items = itemsOf("C5C5");
  readStatement(items, false);
  EXPECT_EQ(items[0].characters, std::string("a\0b\xff ", 5));
  EXPECT_EQ(items[1].characters, "c    ");
}

// Values far beyond the standing 300 characters of the value text, and numbers read in place
// from a record of 50 MB.
TEST_F(ReaderTest, FiftyMegabyteTokens) {
  constexpr size_t kTokenBytes = 50'000'000;
  std::string big(kTokenBytes, 'a');
  big[0] = 'b';
  std::string zeros(kTokenBytes, '0');
  open(big + "\n'" + big + "\n" + big + "'x\n" + zeros + "7\n" + zeros + "1.5\nnext\n");
  std::vector<Item> items = itemsOf("C60");
  readStatement(items, false);
  EXPECT_EQ(items[0].characters, big.substr(0, 60));
  items = itemsOf("C60C4");
  readStatement(items, false);
  EXPECT_EQ(items[0].characters, big.substr(0, 60));
  EXPECT_EQ(items[1].characters, "x   ");
  EXPECT_EQ(read("I").values, "7");
  EXPECT_EQ(read("R").values, "1.5");
  EXPECT_EQ(read("C").values, "[next]");
}

// Whatever byte the file is cut after, the tool's header scan reads end in an outcome, and
// the end of the file comes in bounded time.
TEST_F(ReaderTest, FileCutAnywhere) {
  const std::string whole =
      "P2\r\n# pixsiz 0.25\n# 'quoted\nvalue' 2*1e-3\n# date 1 2 3 4 5 6\n"
      "3 2 255\n1 2.5 3\n-4 nan(1F) inf\n";
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    open(whole.substr(0, cut));
    textio::StatementOutcome outcome = read("").outcome;
    for (int scan = 0; scan < 20 && outcome != textio::kOutcomeEndOfFile; ++scan) {
      outcome = read("C15C60R").outcome;
    }
    EXPECT_EQ(outcome, textio::kOutcomeEndOfFile) << "cut after " << cut;
  }
}

// Where the next statement begins, after each kind of ending (offsets into the file).
struct Consumed {
  const char* input;
  const char* items;
  int64_t next;  // offset of the first record the next statement reads
  textio::StatementOutcome outcome = textio::kOutcomeCompleted;
};

void PrintTo(const Consumed& c, std::ostream* os) {
  *os << '"' << c.input << "\" into " << c.items;
}

class RecordsConsumed : public ReaderTest, public ::testing::WithParamInterface<Consumed> {};

TEST_P(RecordsConsumed, NextStatementBeginsAfterThem) {
  const Consumed& c = GetParam();
  open(c.input);
  EXPECT_EQ(read(c.items).outcome, c.outcome);
  EXPECT_EQ(nextRecordOffset(), c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, RecordsConsumed,
    ::testing::Values(
        // Without items: exactly one record, whatever it holds.
        Consumed{"P2\n1\n", "", 3}, Consumed{"\nP2\n", "", 1}, Consumed{"   \nP2\n", "", 4},
        Consumed{"1 2 3\n4\n", "", 6},
        // Completed: through the record of the last value's terminator, the rest discarded.
        Consumed{"1 2 3 4\nnext\n", "III", 8}, Consumed{"1\n\n  \n2\n3 x\nnext\n", "III", 12},
        Consumed{"1\n2\n", "II", 4}, Consumed{"1 2\r\nnext\n", "II", 5},
        Consumed{"'ab\ncd' x\nnext\n", "C", 10}, Consumed{"1 /\n2\n", "III", 4},
        Consumed{"1,\n,\nnext\n", "II", 5}, Consumed{"1,\n2\nnext\n", "II", 5},
        Consumed{"2*5\nnext\n", "II", 4}, Consumed{"3*5\nnext\n", "II", 4}, Consumed{"5\n", "I", 2},
        // A condition inside the record discards only its rest.
        Consumed{"1e5x\nnext\n", "R", 5, textio::kOutcomeError},
        Consumed{"1 #\nnext\n", "II", 4, textio::kOutcomeError},
        Consumed{"2*5\nnext\n", "IR", 4, textio::kOutcomeError},
        Consumed{"2147483648\nnext\n", "I", 11, textio::kOutcomeError},
        // A condition raised by the end-of-record mark discards the whole next record as well.
        Consumed{"1e\nskipped\nnext\n", "R", 11, textio::kOutcomeError},
        Consumed{"1e5\nnext\n", "R", 4},
        Consumed{"1 -\nskipped\nnext\n", "II", 12, textio::kOutcomeError},
        Consumed{"in\nskipped\nnext\n", "R", 11, textio::kOutcomeError},
        Consumed{"nan(1\nskipped\nnext\n", "R", 14, textio::kOutcomeError},
        Consumed{"1.5+\nskipped\nnext\n", "R", 13, textio::kOutcomeError},
        // The end-of-file mark that broke a value: discarding then meets the end of the file.
        Consumed{"1e", "R", 2, textio::kOutcomeEndOfFile},
        Consumed{"1 2", "III", 3, textio::kOutcomeEndOfFile}));

TEST_F(ReaderTest, ValuesOfALastRecordWithoutLineFeedNeedNoCondition) {
  open("1 2");
  EXPECT_EQ(read("II").outcome, textio::kOutcomeCompleted);
  // The record was ended by the end of the file: the next statement finds nothing.
  EXPECT_EQ(read("").outcome, textio::kOutcomeEndOfFile);
}

TEST_F(ReaderTest, StatementWithoutItemsAtLastRecordWithoutLineFeed) {
  open("P2\nlast");
  EXPECT_EQ(read("").outcome, textio::kOutcomeCompleted);
  EXPECT_EQ(read("").outcome, textio::kOutcomeEndOfFile);
}

TEST_F(ReaderTest, ValuesFromFollowingRecords) {
  open("P2\n\n1\n\n2 3 4\n5\n");
  EXPECT_EQ(read("").values, "");
  EXPECT_EQ(read("III").values, "1 2 3");
  EXPECT_EQ(read("I").values, "5");
}

struct EndOfFileCase {
  const char* input;
  const char* items;
  const char* values;
};

class EndOfFile : public ReaderTest, public ::testing::WithParamInterface<EndOfFileCase> {};

TEST_P(EndOfFile, ItemsKeepTheirValues) {
  open(GetParam().input);
  Statement statement = read(GetParam().items);
  EXPECT_EQ(statement.outcome, textio::kOutcomeEndOfFile);
  EXPECT_EQ(statement.values, GetParam().values);
  // The connection is past its end: an item of the next statement is an error of its own.
  EXPECT_EQ(read("I").outcome, textio::kOutcomeError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndOfFile,
    ::testing::Values(EndOfFileCase{"", "I", "-"}, EndOfFileCase{"\n\n  \n", "RR", "- -"},
                      EndOfFileCase{"1 2\n", "III", "1 2 -"}, EndOfFileCase{"1 2", "III", "1 2 -"},
                      EndOfFileCase{"1,", "II", "1 -"}, EndOfFileCase{"'abc\n", "C", "-"},
                      EndOfFileCase{"'abc", "C", "-"}, EndOfFileCase{"x 'ab\ncd", "CC", "[x] -"}));

// Texts of the conditions, with their item numbers, from statements that asked for no outcome.
class FailureTexts : public ReaderTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(FailureTexts, EndTheRunWithTheirText) {
  const Failure& c = GetParam();
  open(c.input);
  EXPECT_EXIT(readOrFail(c.items), ::testing::ExitedWithCode(textio::kExitRuntimeFailure),
              std::string(": ") + c.message + "\n$");
}

INSTANTIATE_TEST_SUITE_P(
    RepeatCountConditions, FailureTexts,
    ::testing::Values(
        Failure{"0*1\n", "I", "Zero repeat count in item 1 of list input"},
        Failure{"1 00*x\n", "CC", "Zero repeat count in item 2 of list input"},
        Failure{"200000001*1\n", "R", "Repeat count overflow in item 1 of list input"},
        Failure{"3000000000*5\n", "I", "Repeat count overflow in item 1 of list input"},
        Failure{"99999999999999999999999*5\n", "C",
                "Repeat count overflow in item 1 of list input"},
        Failure{"2*5\n", "IR", "Read type INTEGER where REAL was expected for item 2"},
        Failure{"1 3*x\n", "CCCI", "Read type CHARACTER where INTEGER was expected for item 4"},
        Failure{"2*1.5\n", "RI", "Read type REAL where INTEGER was expected for item 2"},
        Failure{"2*1.5\n", "RC", "Read type REAL where CHARACTER was expected for item 2"}));

INSTANTIATE_TEST_SUITE_P(EndOfFileTexts, FailureTexts,
                         ::testing::Values(Failure{"", "I", "End of file"},
                                           Failure{"1", "II", "End of file"},
                                           Failure{"'ab\n", "C", "End of file"},
                                           Failure{"P2", "", "End of file"}));

TEST_F(ReaderTest, ReadPastEndText) {
  open("");
  EXPECT_EQ(read("I").outcome, textio::kOutcomeEndOfFile);
  EXPECT_EXIT(readOrFail("I"), ::testing::ExitedWithCode(textio::kExitRuntimeFailure),
              ": Read past ENDFILE record\n$");
}

// A condition stops the statement: the failing item and all after it keep their values, and
// the items counted after it are not read.
TEST_F(ReaderTest, ConditionStopsTheStatement) {
  open("1 2 x 4 5\n6\n");
  Statement statement = read("IIIII");
  EXPECT_EQ(statement.outcome, textio::kOutcomeError);
  EXPECT_EQ(statement.values, "1 2 - - -");
  EXPECT_EQ(read("I").values, "6");
}

// Runs of REAL items read through readRealItems store, stop and consume records exactly as item
// by item: plain samples, decimals, wider white space, records ending inside the run, empty
// records, repeat counts, null values, the slash, a bad value and the end of the file.
class RealRuns : public ReaderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RealRuns, MatchSingleItems) {
  for (const char* list : {"R", "RRR", "RIRRRRRRR", "RRRRRRRRRRRRRRRRRRRR"}) {
    open(GetParam());
    Statement single = read(list);
    int64_t singleNext = nextRecordOffset();
    Statement single2 = read(list);
    open(GetParam());
    Statement run = readInRuns(list);
    EXPECT_EQ(run.values, single.values) << list;
    EXPECT_EQ(run.outcome, single.outcome) << list;
    EXPECT_EQ(nextRecordOffset(), singleNext) << list;
    Statement run2 = readInRuns(list);
    EXPECT_EQ(run2.values, single2.values) << list;
    EXPECT_EQ(run2.outcome, single2.outcome) << list;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RealRuns,
    ::testing::Values(
        "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22\n",
        " 123456 1234567 65535 0 00000 7\n 8 9\n\n 10 11 12 13 14 15 16 17 18 19 20\n",
        " 1 2.5 3 1234.567 4 .5 5 6. 7 8\n 9 10\n11 12 13 14 15 16 17 18 19 20 21 22\n",
        " 1  2\t3,4 , 5 6/ 7 8 9 10 11 12 13\n 14 15 16 17 18 19 20 21 22 23\n",
        " 1 2 3*4 5 2* 6 ,, 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23\n",
        " 1 2 3 -4 +5 1e3 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21\n",
        " 1 2 3 4 5 x 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21\n",
        " 1 2 3 4 5\r\n 6 7 8 9 10 11\r\n 12 13 14 15 16 17 18 19 20 21 22\r\n", " 1 2 3 4 5 6 7",
        " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 2"));

// Rows long enough for the reader to take many samples at a time, whole numbers or decimals of
// up to seven digits either side of the point, with one sample of another form standing in turn
// at each of the first 70 places of the middle row.
std::string longRows(const char* odd, int place, bool decimals) {
  std::string rows;
  for (int row = 0; row < 3; ++row) {
    for (int sample = 0; sample < 150; ++sample) {
      if (row == 1 && sample == place) {
        rows += odd;
      } else {
        int value = (sample * 7919 + row * 104'729) % 10'000'000 / (1 + sample % 7 * 1000);
        std::string text = std::to_string(value);
        if (decimals) {
          size_t point = text.size() - std::min<size_t>(text.size(), sample % 8);
          text = text.substr(0, point) + '.' + text.substr(point);
        }
        rows += ' ' + text;
      }
    }
    rows += '\n';
  }
  return rows;
}

TEST_F(ReaderTest, LongRunsMatchSingleItems) {
  const std::string list(460, 'R');
  for (const char* odd : {" 1.5",
                          " 12345678",
                          " 1234567",
                          "  7",
                          " 3*4",
                          " ,",
                          " /",
                          " 1e2",
                          "\t8",
                          " 8\t",
                          " -9",
                          " 99999999999",
                          " x",
                          " 5\r",
                          " 1.5e3",
                          " 12345678.5",
                          " 1.12345678",
                          " .5",
                          " 5.",
                          " .",
                          " 1.2.3",
                          " -1.5",
                          " 1.5,",
                          " 2*1.5",
                          " 0.00000005",
                          " 16777217.",
                          " 99999999",
                          " 00000000",
                          " 16777217",
                          " 123456789",
                          " 8388608.5",
                          " 131072.0078125",
                          " 1234567.1234567",
                          " 1234567.12345678",
                          " ..5"}) {
    for (int place = 0; place < 140; ++place) {
      std::string input = longRows(odd, place % 70, place >= 70);
      open(input);
      Statement single = read(list.c_str());
      int64_t singleNext = nextRecordOffset();
      open(input);
      Statement run = readInRuns(list.c_str());
      ASSERT_EQ(run.values, single.values) << '"' << odd << "\" at " << place;
      ASSERT_EQ(run.outcome, single.outcome) << '"' << odd << "\" at " << place;
      ASSERT_EQ(nextRecordOffset(), singleNext) << '"' << odd << "\" at " << place;
    }
  }
}

// Statements that end inside a row, at every count around a multiple of four, leave the next
// statement the same record as item by item.
TEST_F(ReaderTest, RunsEndInsideARecordAsSingleItemsDo) {
  std::string input = longRows(" 1", 200, false);
  for (int count = 140; count < 170; ++count) {
    const std::string list(static_cast<size_t>(count), 'R');
    open(input);
    Statement single = read(list.c_str());
    Statement singleNext = read("RR");
    open(input);
    Statement run = readInRuns(list.c_str());
    Statement runNext = readInRuns("RR");
    ASSERT_EQ(run.values, single.values) << count;
    ASSERT_EQ(runNext.values, singleNext.values) << count;
  }
}

// A bad value inside a run is reported with its own item number.
TEST_F(ReaderTest, RunReportsTheItemNumberOfItsBadValue) {
  open(" 1 2 3 4.5 5 6 7 1e 9 10\n");
  EXPECT_EXIT(readOrFail("IRRRRRRRRR", true),
              ::testing::ExitedWithCode(textio::kExitRuntimeFailure),
              ": Bad real number in item 8 of list input\n$");
  // Far into a long row, after many samples taken four at a time.
  open(longRows(" 12x", 61, false));
  EXPECT_EXIT(readOrFail(std::string(300, 'R').c_str(), true),
              ::testing::ExitedWithCode(textio::kExitRuntimeFailure),
              ": Bad real number in item 212 of list input\n$");
}

TEST_F(ReaderTest, ReaderStateDoesNotOutliveItsStatement) {
  open("3*7\n'ab\ncd'\n2*x\n8\n");
  EXPECT_EQ(read("I").values, "7");
  EXPECT_EQ(read("C").values, "[abcd]");
  EXPECT_EQ(read("C").values, "[x]");
  EXPECT_EQ(read("I").values, "8");
}

}  // namespace
}  // namespace readertest
