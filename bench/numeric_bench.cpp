// Values per second of decimal to binary32 conversion from characters, against
// std::from_chars<float> on the same texts in the same run: integers of 1 to 5 digits, decimals
// like "123.456", and the shortest forms of random floats.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/split_decimal.h"
#include "textio/decimal/decimal_to_float.h"

namespace {

constexpr size_t kSampleCount = 4096;

std::vector<std::string> integerSamples(int digits) {
  // Seeded with the digit count, so each kind gets the same texts on every run.
  std::mt19937_64 random(static_cast<uint64_t>(digits));
  uint64_t limit = 1;
  // The limit is 10 to the power of digits, so values fall in [0, limit) and shorter numbers occur
  // too: for 3 digits, anything from "0" to "999".
  for (int i = 0; i < digits; ++i) limit *= 10;
  std::vector<std::string> samples;
  for (size_t i = 0; i < kSampleCount; ++i) samples.push_back(std::to_string(random() % limit));
  return samples;
}

// "ddd.ddd": three integer and three fraction digits.
std::vector<std::string> decimalSamples() {
  std::mt19937_64 random(7);
  std::vector<std::string> samples;
  for (size_t i = 0; i < kSampleCount; ++i) {
    // 100 + r % 900 spans 100 to 999, so the integer part always has exactly three digits.
    std::string text = std::to_string(100 + random() % 900) + ".";
    std::string fraction = std::to_string(random() % 1000);
    // The fraction is padded on the left, so 5 becomes "005" and the text "123.005".
    text.append(3 - fraction.size(), '0');
    samples.push_back(text + fraction);
  }
  return samples;
}

std::vector<std::string> shortestFloatSamples() {
  std::mt19937_64 random(8);
  std::vector<std::string> samples;
  char buffer[64];
  while (samples.size() < kSampleCount) {
    // Random bit patterns cover every binary32 exponent; NaNs and infinities are drawn again
    // rather than kept.
    float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
    if (!std::isfinite(value)) continue;
    // to_chars with no format writes the shortest text that reads back to the same float.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value);
    samples.emplace_back(buffer, end.ptr);
  }
  return samples;
}

// Kinds 1 to 5 are integers of that many digits, 6 the three-place decimals, and every other kind,
// 7 as registered, the shortest floats.
std::vector<std::string> samplesFor(int64_t kind) {
  if (kind >= 1 && kind <= 5) return integerSamples(static_cast<int>(kind));
  if (kind == 6) return decimalSamples();
  return shortestFloatSamples();
}

const char* kindName(int64_t kind) {
  // Entry 0 is never used, as the registered ranges start at 1; kind must lie in 0 to 7.
  static const char* const kNames[] = {"",         "1 digit",  "2 digits", "3 digits",
                                       "4 digits", "5 digits", "ddd.ddd",  "shortest float"};
  return kNames[kind];
}

void decimalToFloatFromText(benchmark::State& state) {
  std::vector<std::string> samples = samplesFor(state.range(0));
  for (auto _ : state) {
    for (const std::string& text : samples) {
      // This timing includes splitting each text on every pass, unlike the presplit variant.
      benchmark::DoNotOptimize(textio::decimalToFloat(textio::splitDecimal(text)));
    }
  }
  // Items are iterations times the 4096 samples, so the reported rate is values per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples.size()));
  state.SetLabel(kindName(state.range(0)));
}

// The conversion alone, from texts split beforehand: what the reader's own tokeniser leaves.
void decimalToFloatPresplit(benchmark::State& state) {
  std::vector<std::string> samples = samplesFor(state.range(0));
  std::vector<textio::DecimalText> numbers;
  // Splitting happens before the timed loop, so only the conversion is measured.
  for (const std::string& text : samples) numbers.push_back(textio::splitDecimal(text));
  for (auto _ : state) {
    for (const textio::DecimalText& number : numbers) {
      benchmark::DoNotOptimize(textio::decimalToFloat(number));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * numbers.size()));
  state.SetLabel(kindName(state.range(0)));
}

void fromCharsFloat(benchmark::State& state) {
  std::vector<std::string> samples = samplesFor(state.range(0));
  for (auto _ : state) {
    for (const std::string& text : samples) {
      float value;
      // The conversion's error code is ignored; every generated text is a valid number.
      std::from_chars(text.data(), text.data() + text.size(), value);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples.size()));
  state.SetLabel(kindName(state.range(0)));
}

// DenseRange(1, 7) registers one run for each of the seven sample kinds, and likewise for the two
// below.
BENCHMARK(decimalToFloatFromText)->DenseRange(1, 7);
BENCHMARK(decimalToFloatPresplit)->DenseRange(1, 7);
BENCHMARK(fromCharsFloat)->DenseRange(1, 7);

}  // namespace
