// Random REAL texts in every form of the grammar, read through one statement, against
// std::from_chars on the same number written plainly: catches a tokeniser that hands the wrong
// digits, point or exponent to the conversion, at any place in a record.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/reader_fixture.h"
#include "textio/reading/halved_read.h"
#include "textio/vector_support.h"

namespace readertest {
namespace {

constexpr int kValues = 200'000;

struct Sample {
  std::string text;   // as the file holds it
  std::string plain;  // as from_chars reads it
};

std::string digits(std::mt19937_64& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
  return text;
}

// Which samples a statement mostly reads, as rasters hold them.
enum class Mix { AnyForm, MostlyWhole, MostlyDecimal, Plain };

// A plain decimal as rasters of real samples hold it: up to eight digits on either side of the
// point. One in four lies on, or one unit of its last digit beside, the point halfway between
// two floats from 2^17 to 2^24, where every such point has at most seven digits after the
// point: the quotient of the digits by a power of ten is then exactly halfway, or just beside.
// With `shortSides`, at most seven digits on either side, as every plain path takes them.
std::string plainDecimal(std::mt19937_64& random, bool shortSides = false) {
  if (random() % 4 == 0) {
    // The float lies in [2^e, 2^(e+1)); below 2^23 the whole part has at most seven digits.
    int exponent = 17 + static_cast<int>(random() % (shortSides ? 6 : 7));
    double below =
        std::ldexp(1.0 + static_cast<double>(random() % (1u << 23)) / (1u << 23), exponent);
    double halfway = below + std::ldexp(1.0, exponent - 24);
    int places = 24 - exponent;
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", places, halfway);
    std::string sample = text;
    // One unit below, on, or above the point: its last digit is always 5.
    sample.back() = static_cast<char>(sample.back() + static_cast<int>(random() % 3) - 1);
    return sample;
  }
  int whole = static_cast<int>(random() % (shortSides ? 8 : 9));
  int fraction = static_cast<int>(random() % (shortSides ? 8 : 9));
  if (whole + fraction == 0) whole = 1;
  return digits(random, whole) + "." + digits(random, fraction);
}

// A number in one of the grammar's forms; `plain` writes the same number for from_chars.
// Mostly whole: seven in eight are whole numbers of one to ten digits. Mostly decimal: seven in
// eight are plain decimals, or whole numbers of up to eight digits.
// Plain: whole numbers of up to seven digits and decimals of up to seven digits either side.
Sample randomSample(std::mt19937_64& random, Mix mix) {
  Sample sample;
  if (mix == Mix::Plain) {
    sample.text = random() % 2 == 0 ? digits(random, 1 + static_cast<int>(random() % 7))
                                    : plainDecimal(random, true);
    sample.plain = (sample.text[0] == '.' ? "0" : "") + sample.text;
    return sample;
  }
  if (mix == Mix::MostlyWhole && random() % 8 != 0) {
    sample.text = digits(random, 1 + static_cast<int>(random() % (random() % 8 == 0 ? 10 : 6)));
    sample.plain = sample.text + ".0e0";
    return sample;
  }
  if (mix == Mix::MostlyDecimal && random() % 8 != 0) {
    if (random() % 6 == 0) {
      sample.text = digits(random, 1 + static_cast<int>(random() % 8));
    } else {
      sample.text = plainDecimal(random);
    }
    sample.plain = (sample.text[0] == '.' ? "0" : "") + sample.text;
    return sample;
  }
  int form = static_cast<int>(random() % 8);
  std::string sign = random() % 4 == 0 ? "-" : (random() % 8 == 0 ? "+" : "");
  std::string integer = digits(random, static_cast<int>(random() % (form == 0 ? 9 : 12)));
  std::string fraction = form == 0 ? "" : digits(random, static_cast<int>(random() % 12));
  if (integer.empty() && fraction.empty()) integer.push_back('7');
  std::string mantissa = integer;
  if (form != 0) mantissa.append(".").append(fraction);
  // Within +-25 every sample stays a normal float, where from_chars gives a value.
  int exponent = static_cast<int>(random() % 51) - 25;
  std::string exponentText;
  if (form >= 4) {
    static const char* kLetters[] = {"e", "E", "d", "D", ""};
    exponentText = kLetters[random() % 5];
    if (exponent < 0) {
      exponentText += '-';
    } else if (exponentText.empty() || random() % 2 == 0) {
      exponentText += '+';  // without a letter, the sign is what opens the exponent
    }
    exponentText += std::to_string(exponent < 0 ? -exponent : exponent);
  } else {
    exponent = 0;
  }
  sample.text.append(sign).append(mantissa).append(exponentText);
  if (sign == "-") sample.plain += '-';
  sample.plain.append(integer.empty() ? "0" : integer).append(".");
  sample.plain.append(fraction.empty() ? "0" : fraction).append("e");
  sample.plain.append(std::to_string(exponent));
  return sample;
}

uint32_t bitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

enum class Reading { ItemByItem, InRuns, InHalves };
// Small blocks, so that the second half of a file of random reals is read in hundreds.
constexpr size_t kHalvesBlock = 4096;

class RandomReals : public ReaderTest {
 protected:
  void readRandomReals(uint64_t seed, const std::vector<const char*>& separators, Reading reading,
                       Mix mix = Mix::AnyForm);
};

// Reads kValues random samples, each followed by one of `separators`, through one statement:
// item by item, as one run of items through readRealItems, or as the raster is read, in two
// halves (with small blocks, so that the second half is read in hundreds).
void RandomReals::readRandomReals(uint64_t seed, const std::vector<const char*>& separators,
                                  Reading reading, Mix mix) {
  std::mt19937_64 random(seed);
  std::vector<Sample> samples;
  std::string file;
  for (int i = 0; i < kValues; ++i) {
    samples.push_back(randomSample(random, mix));
    file += samples.back().text;
    file += separators[random() % separators.size()];
  }
  // The second thread takes only a file that ends its last record.
  if (reading == Reading::InHalves && file.back() != '\n') file += '\n';
  open(file);
  // The read in halves takes items that hold zeros.
  std::vector<float> values(kValues, reading == Reading::InHalves ? 0.0f : -99.0f);
  textio::beginStatement("vantor16bit", 88, false, false);
  textio::TextUnit* unit = textio::startRead(kUnit);
  textio::beginFreeFormatRead(*unit);
  int64_t halvesTaken = textio::secondHalvesTaken();
  switch (reading) {
    case Reading::ItemByItem:
      for (float& value : values) textio::readRealItem(&value);
      break;
    case Reading::InRuns:
      textio::readRealItems(values.data(), kValues);
      break;
    case Reading::InHalves:
      textio::setHalvedReadSizes(0, kHalvesBlock);
      textio::readRealItemsInHalves(unit, values.data(), kValues);
      textio::resetHalvedReadSizes();
      // Rows of plain samples: the second thread must have taken its half.
      EXPECT_EQ(textio::secondHalvesTaken(), halvesTaken + 1);
      break;
  }
  textio::discardRecordRest();
  textio::finishRead(unit, false);
  ASSERT_EQ(textio::endStatement(), textio::kOutcomeCompleted);
  int differences = 0;
  for (int i = 0; i < kValues && differences < 10; ++i) {
    const std::string& plain = samples[i].plain;
    float expected = 0;
    std::from_chars(plain.data(), plain.data() + plain.size(), expected);
    if (bitsOf(values[i]) != bitsOf(expected)) {
      ++differences;
      ADD_FAILURE() << "\"" << samples[i].text << "\" read as " << showReal(values[i])
                    << ", expected " << showReal(expected);
    }
  }
}

const std::vector<const char*> kAllSeparators = {" ",   "  ", "\t",   ",",
                                                 " , ", "\n", "\r\n", "\n\n "};
// Long records of samples after one blank each, as rasters hold them.
const std::vector<const char*> kRowSeparators = {" ", " ", " ", " ", " ", " ", " ",  " ", " ",
                                                 " ", " ", " ", " ", " ", " ", "  ", "\n"};
// The same with tabs and line ends of two characters, all of which the second half takes.
const std::vector<const char*> kPlainRowSeparators = {" ", " ", " ",  " ",  " ",  " ",
                                                      " ", " ", "\t", "  ", "\n", "\r\n"};

TEST_F(RandomReals, RandomRealsAgreeWithFromChars) {
  readRandomReals(4840000, kAllSeparators, Reading::ItemByItem);
}

TEST_F(RandomReals, RandomRealsInRunsAgreeWithFromChars) {
  readRandomReals(4840001, kAllSeparators, Reading::InRuns);
}

TEST_F(RandomReals, RandomRealsInLongRowsAgreeWithFromChars) {
  readRandomReals(4840002, kRowSeparators, Reading::InRuns);
}

TEST_F(RandomReals, WholeNumbersInLongRowsAgreeWithFromChars) {
  readRandomReals(4840003, kRowSeparators, Reading::InRuns, Mix::MostlyWhole);
}

// Plain decimals, halfway points between floats among them, with whole numbers mixed in.
TEST_F(RandomReals, DecimalsInLongRowsAgreeWithFromChars) {
  readRandomReals(4840004, kRowSeparators, Reading::InRuns, Mix::MostlyDecimal);
}

// The runs again with the SSE2 forms, which a processor with AVX2 would otherwise never take.
TEST_F(RandomReals, RowsReadWithoutAvx2AgreeWithFromChars) {
  textio::allowAvx2(false);
  readRandomReals(4840006, kRowSeparators, Reading::InRuns, Mix::MostlyWhole);
  readRandomReals(4840007, kRowSeparators, Reading::InRuns);
  readRandomReals(4840008, kRowSeparators, Reading::InRuns, Mix::MostlyDecimal);
  textio::allowAvx2(true);
}

TEST_F(RandomReals, DecimalsItemByItemAgreeWithFromChars) {
  readRandomReals(4840005, kRowSeparators, Reading::ItemByItem, Mix::MostlyDecimal);
}

// Rows of plain samples read as the raster is, with the second half on a second thread, in
// both vector forms.
TEST_F(RandomReals, RowsReadInHalvesAgreeWithFromChars) {
  for (bool avx2 : {true, false}) {
    textio::allowAvx2(avx2);
    readRandomReals(4840009, kPlainRowSeparators, Reading::InHalves, Mix::Plain);
  }
  textio::allowAvx2(true);
}

}  // namespace
}  // namespace readertest
