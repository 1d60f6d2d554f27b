// Throughput of the record layer alone: loading records and taking every character with
// nextChar, and passing records on through the held block.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "textio/failure_report.h"
#include "textio/records/text_unit.h"

namespace {

using namespace textio;

constexpr int32_t kUnit = 27;
constexpr int kRows = 2200;
constexpr int kColumns = 2200;

// mkstemp creates the file under a unique name; only the path is kept, for the units to open by
// name.
std::string scratchFile() {
  char pattern[] = "/tmp/vantor_bench_XXXXXX";
  int fd = mkstemp(pattern);
  close(fd);
  return pattern;
}

// A row as the tool writes one: 2,200 samples of up to five digits.
std::string sampleRow() {
  std::string row;
  // Every sample, the first included, is preceded by a blank; values (c * 7919) % 65536 lie in 0
  // to 65535.
  for (int c = 0; c < kColumns; ++c) row += ' ' + std::to_string((c * 7919) % 65536);
  return row;
}

void openUnit(const std::string& path, OpenStatus status) {
  beginStatement("bench", 1, false, false);
  openConnection(kUnit, path.data(), path.size(), status);
  endStatement();
}

void BM_ReadRecords(benchmark::State& state) {
  std::string path = scratchFile();
  std::string row = sampleRow();
  {
    std::ofstream out(path, std::ios::binary);
    for (int r = 0; r < kRows; ++r) out << row << '\n';
  }
  for (auto _ : state) {
    openUnit(path, OpenStatus::Old);
    long sum = 0;
    for (int r = 0; r < kRows; ++r) {
      beginStatement("bench", 2, false, false);
      TextUnit* unit = startRead(kUnit);
      // Characters are taken until the end-of-record mark; summing them keeps the loop from being
      // optimised away.
      for (int c; (c = nextChar(*unit)) != kEndOfRecordMark;) sum += c;
      finishRead(unit, false);
      endStatement();
    }
    benchmark::DoNotOptimize(sum);
    closeConnection(kUnit);
  }
  // One byte per row is added for the line end that ends each record.
  state.SetBytesProcessed(state.iterations() * kRows * static_cast<int64_t>(row.size() + 1));
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond);

void BM_WriteRecords(benchmark::State& state) {
  std::string path = scratchFile();
  std::string row = sampleRow();
  for (auto _ : state) {
    openUnit(path, OpenStatus::Unknown);
    for (int r = 0; r < kRows; ++r) {
      beginStatement("bench", 3, false, false);
      TextUnit* unit = startWrite(kUnit);
      // The row's bytes are copied straight into the room reserved in the record, bypassing item
      // formatting, so only the record layer is measured.
      std::memcpy(reserveInRecord(*unit, row.size()), row.data(), row.size());
      finishWrite(*unit);
      endStatement();
    }
    closeConnection(kUnit);
  }
  // As for reading, the count adds one byte per row for each record's end.
  state.SetBytesProcessed(state.iterations() * kRows * static_cast<int64_t>(row.size() + 1));
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteRecords)->Unit(benchmark::kMillisecond);

}  // namespace
