// Samples per second of the raster statement: one free-format read of 2200 x 2200 REAL items,
// for integer samples of 1 to 5 digits and for decimals like 123.456, beside std::from_chars
// on the same texts.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "textio/failure_report.h"
#include "textio/reading/free_format_reader.h"
#include "textio/records/text_unit.h"

namespace {

using namespace textio;

constexpr int32_t kUnit = 27;
constexpr int kSide = 2200;
constexpr int64_t kSamples = int64_t{kSide} * kSide;

// Sample text number `i`: `digits` digits (0 for a decimal with three places).
std::string sampleText(int64_t i, int digits) {
  uint64_t mix = static_cast<uint64_t>(i) * 2654435761u;
  if (digits == 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%03d", static_cast<int>(mix % 1000),
                  static_cast<int>((mix >> 12) % 1000));
    return text;
  }
  static const int kLow[] = {0, 0, 10, 100, 1000, 10000};
  static const int kSpan[] = {0, 10, 90, 900, 9000, 55536};
  return std::to_string(kLow[digits] + static_cast<int>(mix % kSpan[digits]));
}

// The raster as the tool reads it: kSide records of kSide samples separated by blanks.
std::string rasterText(int digits) {
  std::string text;
  for (int64_t i = 0; i < kSamples; ++i) {
    text += sampleText(i, digits);
    text += (i + 1) % kSide == 0 ? '\n' : ' ';
  }
  return text;
}

std::string scratchFile(const std::string& bytes) {
  char pattern[] = "/tmp/vantor_bench_XXXXXX";
  int fd = mkstemp(pattern);
  close(fd);
  std::ofstream(pattern, std::ios::binary) << bytes;
  return pattern;
}

void BM_RasterStatement(benchmark::State& state) {
  std::string path = scratchFile(rasterText(static_cast<int>(state.range(0))));
  std::vector<float> grid(kSamples);
  for (auto _ : state) {
    beginStatement("bench", 58, false, false);
    openConnection(kUnit, path.data(), path.size(), OpenStatus::Old);
    endStatement();
    beginStatement("bench", 88, false, false);
    TextUnit* unit = startRead(kUnit);
    beginFreeFormatRead(*unit);
    // As the raster load takes them: all items as one run.
    readRealItems(grid.data(), static_cast<int32_t>(grid.size()));
    discardRecordRest();
    finishRead(unit, false);
    endStatement();
    beginStatement("bench", 89, false, false);
    closeConnection(kUnit);
    endStatement();
    benchmark::DoNotOptimize(grid.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
  std::filesystem::remove(path);
}
// Argument: digits per integer sample, 0 for decimals like 123.456.
BENCHMARK(BM_RasterStatement)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The same texts through std::from_chars alone, already in memory and split at the blanks.
void BM_FromChars(benchmark::State& state) {
  std::string text = rasterText(static_cast<int>(state.range(0)));
  std::vector<float> grid(kSamples);
  for (auto _ : state) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (float& sample : grid) {
      p = std::from_chars(p, end, sample).ptr + 1;
    }
    benchmark::DoNotOptimize(grid.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_FromChars)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
