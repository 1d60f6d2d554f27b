// Inputs at the edges of size: a record of 100 MB, tokens of 50 MB, the full grid of long
// samples, the largest repeat count. Each run ends correctly, and its peak memory stays within
// a few times its longest record plus the grid. The inputs are generated here, never kept.
// The forked child starts as a copy of the test, so each test builds its large expectations
// only after the run, keeping that copy far below the bound it checks.
#include <cstdio>
#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "tests/binary_run.h"
#include "tests/temp_dir.h"

namespace {

constexpr long kSide = 2200;
constexpr long kGridKilobytes = kSide * kSide * 4 / 1024;
// The program, its libraries, its connection blocks and the allocator's own pages.
constexpr long kBaseKilobytes = 8 * 1024;

// What a run of `recordBytes` at most may use: record buffers double, so one record can take
// twice its size, and a value copied out of it as much again.
long memoryBound(long recordBytes) {
  return kGridKilobytes + kBaseKilobytes + 4 * recordBytes / 1024;
}

std::string header(long ncols, long nrows) {
  return "P2\n" + std::to_string(ncols) + " " + std::to_string(nrows) + "\n65535\n";
}

// The output image of a run with no metadata in the input.
std::string outputHeader(long ncols, long nrows) {
  return "P2\n#   Image from corvane if applicable rms=     0.000\n# date  0  0  0  1  1 1980\n"
         "# pixsiz    0.000\n# lat0    0.000\n# lon0    0.000\n " +
         std::to_string(ncols) + " " + std::to_string(nrows) + "\n 65535\n";
}

// Writes `count` copies of `piece` to `file` in large writes.
void writeRepeated(FILE* file, const std::string& piece, long count) {
  std::string chunk;
  for (long i = 0; i < 4096; ++i) chunk += piece;
  for (; count >= 4096; count -= 4096) fwrite(chunk.data(), 1, chunk.size(), file);
  for (; count > 0; --count) fwrite(piece.data(), 1, piece.size(), file);
}

void expectWithinMemory(const BinaryRun& run, long recordBytes) {
  if (kAddressSanitizer) return;  // shadow memory and quarantine say nothing of the tool
  // Tests run one after the other in one process can leave it larger than the bound.
  if (run.forkedKilobytes >= memoryBound(recordBytes)) return;
  EXPECT_LT(run.peakKilobytes, memoryBound(recordBytes)) << "peak resident set in KiB";
  testing::Test::RecordProperty("peak_kilobytes", std::to_string(run.peakKilobytes));
}

TEST(LongRecords, HundredMegabyteRecordHoldsTheWholeGrid) {
  TempDir dir;
  writeFile(dir.file("vantor.par"), "in\nout\n");
  // Every sample of the 2200 x 2200 grid on one record, 21 characters each: 1.75 and 3.
  FILE* file = fopen(dir.file("in.pgm").c_str(), "wb");
  fputs(header(kSide, kSide).c_str(), file);
  writeRepeated(file, "00000000000000001.75 0000000000000000003. ", kSide * kSide / 2);
  fputs("\n", file);
  long recordBytes = ftell(file);
  fclose(file);
  ASSERT_GT(recordBytes, 100'000'000);

  BinaryRun run = runBinary(dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  std::string row;
  for (long c = 0; c < kSide / 2; ++c) row += " 3 2";
  row += '\n';
  std::string expected = outputHeader(kSide, kSide);
  for (long r = 0; r < kSide; ++r) expected += row;
  EXPECT_TRUE(readFile(dir.file("out.pgm")) == expected);
  expectWithinMemory(run, recordBytes);
}

TEST(LongTokens, FiftyMegabyteDigitRun) {
  TempDir dir;
  writeFile(dir.file("vantor.par"), "in\nout\n");
  constexpr long kDigits = 50'000'000;
  FILE* file = fopen(dir.file("in.pgm").c_str(), "wb");
  fputs(header(2, 1).c_str(), file);
  writeRepeated(file, "0", kDigits - 1);
  fputs("7 ", file);
  // The same length again with a point and an exponent: rounding decided far past the digits.
  fputs("1.", file);
  writeRepeated(file, "0", kDigits - 4);
  fputs("1e0\n", file);
  fclose(file);

  BinaryRun run = runBinary(dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(dir.file("out.pgm")), outputHeader(2, 1) + " 1 7\n");
  expectWithinMemory(run, 2 * kDigits);
}

TEST(LongTokens, FiftyMegabyteQuotedName) {
  TempDir dir;
  constexpr long kLength = 50'000'000;
  // The output name is held as its first 60 characters; the rest is noted as lost, so the
  // output's open refuses the name once the input has been read.
  FILE* file = fopen(dir.file("vantor.par").c_str(), "wb");
  fputs("in\n'", file);
  writeRepeated(file, "x", kLength);
  fputs("'\n", file);
  fclose(file);
  writeFile(dir.file("in.pgm"), header(2, 1) + "4 5\n");

  BinaryRun run = runBinary(dir.path);
  ASSERT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.out, " Reading data...\n");
  EXPECT_EQ(run.err,
            "At line 98 of file vantor16bit\nNo traceback is available.\n"
            "Runtime error: File name too long: '" +
                std::string(60, 'x') + "' and .pgm exceed 60 characters\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file(".pgm")));
  expectWithinMemory(run, kLength);
}

// Sample (r, c) of the full-grid image: a value below 65535 with .75 or .25 after it.
long gridValue(long r, long c) { return (37 * r + 101 * c) % 65535; }
bool roundsUp(long r, long c) { return (r + c) % 2 == 0; }

TEST(FullGrid, TwelveCharacterSamples) {
  TempDir dir;
  writeFile(dir.file("vantor.par"), "in\nout\n");
  FILE* file = fopen(dir.file("in.pgm").c_str(), "wb");
  fputs(header(kSide, kSide).c_str(), file);
  char sample[16];
  std::string line;
  for (long r = 1; r <= kSide; ++r) {
    line.clear();
    for (long c = 1; c <= kSide; ++c) {
      std::snprintf(sample, sizeof sample, "%05ld.%s ", gridValue(r, c),
                    roundsUp(r, c) ? "750000" : "250000");
      line += sample;
    }
    line.back() = '\n';
    fwrite(line.data(), 1, line.size(), file);
  }
  fclose(file);

  BinaryRun run = runBinary(dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  expectWithinMemory(run, static_cast<long>(line.size()));
  std::string expected = outputHeader(kSide, kSide);
  for (long r = 1; r <= kSide; ++r) {
    for (long c = kSide; c >= 1; --c) {
      expected += ' ' + std::to_string(gridValue(r, c) + (roundsUp(r, c) ? 1 : 0));
    }
    expected += '\n';
  }
  EXPECT_TRUE(readFile(dir.file("out.pgm")) == expected);
}

TEST(RepeatCounts, LargestCountFillsTheGrid) {
  TempDir dir;
  writeFile(dir.file("vantor.par"), "in\nout\n");
  writeFile(dir.file("in.pgm"), header(kSide, kSide) + "200000000*7\n");
  BinaryRun run = runBinary(dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  std::string row;
  for (long c = 0; c < kSide; ++c) row += " 7";
  row += '\n';
  std::string expected = outputHeader(kSide, kSide);
  for (long r = 0; r < kSide; ++r) expected += row;
  EXPECT_TRUE(readFile(dir.file("out.pgm")) == expected);
  expectWithinMemory(run, 2 * kSide * 12);
}

TEST(RepeatCounts, OneMoreThanTheLargestIsRefused) {
  TempDir dir;
  writeFile(dir.file("vantor.par"), "in\nout\n");
  writeFile(dir.file("in.pgm"), header(kSide, kSide) + "200000001*7\n");
  BinaryRun run = runBinary(dir.path);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "At line 88 of file vantor16bit (Unit 27 \"in.pgm" + std::string(54, ' ') +
                         "\")\nNo traceback is available.\nRuntime error: Repeat count overflow "
                         "in item 1 of list input\n");
  EXPECT_EQ(fileSize(dir.file("out.pgm")), -1);
}

}  // namespace
