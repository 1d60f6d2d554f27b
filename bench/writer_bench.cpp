// Throughput of the row writer: rows of 2,200 integers, each row one free-format write statement
// (item by item, as one run of items, and as the tool's mirrored row statement), against
// std::to_chars into a plain buffer on the same values in the same run.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "textio/failure_report.h"
#include "textio/records/text_unit.h"
#include "textio/rows/rounded_record.h"
#include "textio/writing/record_writer.h"

namespace {

using namespace textio;

constexpr int32_t kUnit = 27;
constexpr int kColumns = 2200;
constexpr int kRowsPerIteration = 100;
constexpr char kSink[] = "/dev/null";

// Samples of a 16-bit image: mostly five digits, some shorter.
std::vector<int32_t> sampleValues() {
  std::mt19937 random(42);
  std::vector<int32_t> values(kColumns * kRowsPerIteration);
  for (int32_t& value : values) value = static_cast<int32_t>(random() % 65536);
  return values;
}

std::vector<float> sampleReals() {
  std::mt19937 random(43);
  std::uniform_real_distribution<float> sample(0.0f, 65535.0f);
  std::vector<float> values(kColumns * kRowsPerIteration);
  for (float& value : values) value = sample(random);
  return values;
}

void openSink() {
  beginStatement("bench", 98, false, false);
  openConnection(kUnit, kSink, sizeof kSink - 1, OpenStatus::Unknown);
  endStatement();
}

void closeSink() {
  beginStatement("bench", 112, false, false);
  closeConnection(kUnit);
  endStatement();
}

// kRowsPerIteration row statements per iteration over `values`; `writeRow(value)` writes one
// row's kColumns items and moves `value` past them.
template <class Value, class WriteRow>
void writeRows(benchmark::State& state, const std::vector<Value>& values, WriteRow writeRow) {
  openSink();
  for (auto _ : state) {
    const Value* value = values.data();
    for (int r = 0; r < kRowsPerIteration; ++r) {
      beginStatement("bench", 110, false, false);
      beginWrite(kUnit, nullptr);
      writeRow(value);
      endWrite();
      endStatement();
    }
  }
  closeSink();
  state.SetItemsProcessed(state.iterations() * kRowsPerIteration);
  state.SetLabel("items are rows of 2,200 integers");
}

void BM_WriterRows(benchmark::State& state) {
  writeRows(state, sampleValues(), [](const int32_t*& value) {
    for (int c = 0; c < kColumns; ++c) writeInteger(*value++);
  });
}
BENCHMARK(BM_WriterRows);

// The same rows as one run of items each, as the row writer gives them.
void BM_WriterRowsAsRuns(benchmark::State& state) {
  writeRows(state, sampleValues(),
            [](const int32_t*& value) { writeIntegers(kColumns, [&value] { return *value++; }); });
}
BENCHMARK(BM_WriterRowsAsRuns);

// The tool's row statement: each sample through nearestInteger, the row as one run of items.
void BM_WriterRowsFromSamples(benchmark::State& state) {
  writeRows(state, sampleReals(), [](const float*& value) {
    writeIntegers(kColumns, [&value] { return nearestInteger(*value++); });
  });
}
BENCHMARK(BM_WriterRowsFromSamples);

// The tool's row statement as it stands: the whole mirrored row rendered in place, the samples
// rounded and turned into text eight at a time.
void BM_WriterMirroredRows(benchmark::State& state) {
  std::vector<float> values = sampleReals();
  openSink();
  for (auto _ : state) {
    const float* row = values.data();
    for (int r = 0; r < kRowsPerIteration; ++r, row += kColumns) {
      beginStatement("bench", 110, false, false);
      writeNearestIntegerRecord(kUnit, row, kColumns);
      endStatement();
    }
  }
  closeSink();
  state.SetItemsProcessed(state.iterations() * kRowsPerIteration);
  state.SetLabel("items are rows of 2,200 integers");
}
BENCHMARK(BM_WriterMirroredRows);

// The same text with std::to_chars into a buffer that is reused for every row.
void BM_ToCharsRows(benchmark::State& state) {
  std::vector<int32_t> values = sampleValues();
  std::vector<char> row(static_cast<size_t>(kColumns) * 12 + 1);
  for (auto _ : state) {
    const int32_t* value = values.data();
    for (int r = 0; r < kRowsPerIteration; ++r) {
      char* at = row.data();
      for (int c = 0; c < kColumns; ++c) {
        *at++ = ' ';
        at = std::to_chars(at, row.data() + row.size(), *value++).ptr;
      }
      *at++ = '\n';
      benchmark::DoNotOptimize(row.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kRowsPerIteration);
  state.SetLabel("items are rows of 2,200 integers");
}
BENCHMARK(BM_ToCharsRows);

}  // namespace
