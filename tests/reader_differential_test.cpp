// Random REAL texts in every form of the grammar, read through one statement, against
// std::from_chars on the same number written plainly: catches a tokeniser that hands the wrong
// digits, point or exponent to the conversion, at any place in a record.
#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/reader_fixture.h"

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

// A number in one of the grammar's forms; `plain` writes the same number for from_chars.
// With `mostlyWhole`, seven in eight are whole numbers of one to ten digits, as rasters hold.
Sample randomSample(std::mt19937_64& random, bool mostlyWhole) {
  Sample sample;
  if (mostlyWhole && random() % 8 != 0) {
    sample.text = digits(random, 1 + static_cast<int>(random() % (random() % 8 == 0 ? 10 : 6)));
    sample.plain = sample.text + ".0e0";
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

class RandomReals : public ReaderTest {
 protected:
  void readRandomReals(uint64_t seed, const std::vector<const char*>& separators, bool inRuns,
                       bool mostlyWhole = false);
};

// Reads kValues random samples, each followed by one of `separators`, through one statement:
// item by item, or as one run of items through readRealItems as the raster does.
void RandomReals::readRandomReals(uint64_t seed, const std::vector<const char*>& separators,
                                  bool inRuns, bool mostlyWhole) {
  std::mt19937_64 random(seed);
  std::vector<Sample> samples;
  std::string file;
  for (int i = 0; i < kValues; ++i) {
    samples.push_back(randomSample(random, mostlyWhole));
    file += samples.back().text;
    file += separators[random() % separators.size()];
  }
  open(file);
  std::vector<float> values(kValues, -99.0f);
  textio::beginStatement("vantor16bit", 88, false, false);
  textio::TextUnit* unit = textio::startRead(kUnit);
  textio::beginFreeFormatRead(*unit);
  if (inRuns) {
    textio::readRealItems(values.data(), kValues);
  } else {
    for (float& value : values) textio::readRealItem(&value);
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

TEST_F(RandomReals, RandomRealsAgreeWithFromChars) {
  readRandomReals(4840000, kAllSeparators, false);
}

TEST_F(RandomReals, RandomRealsInRunsAgreeWithFromChars) {
  readRandomReals(4840001, kAllSeparators, true);
}

TEST_F(RandomReals, RandomRealsInLongRowsAgreeWithFromChars) {
  readRandomReals(4840002, kRowSeparators, true);
}

TEST_F(RandomReals, WholeNumbersInLongRowsAgreeWithFromChars) {
  readRandomReals(4840003, kRowSeparators, true, true);
}

}  // namespace
}  // namespace readertest
