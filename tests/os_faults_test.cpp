// Faults of the operating system that the end-to-end cases cannot set up as data: memory that
// runs out at the start, a console pipe whose reader has gone, a file-size limit. Each run ends
// with its exact report and status, never by a signal, and leaves the input as it was.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "tests/binary_run.h"
#include "tests/temp_dir.h"

namespace {

constexpr char kImage[] = "P2\n# pixsiz 0.25\n3 2\n255\n1 2 3\n4 5 6\n";
constexpr char kMirrored[] =
    "P2\n"
    "#   Image from corvane if applicable rms=     0.000\n"
    "# date  0  0  0  1  1 1980\n"
    "# pixsiz    0.250\n"
    "# lat0    0.000\n"
    "# lon0    0.000\n"
    " 3 2\n"
    " 255\n"
    " 3 2 1\n"
    " 6 5 4\n";
constexpr char kConsoleLines[] = " Reading data...\n Writing output image  0.25\n";

struct Scene {
  TempDir dir;
  Scene(const char* parameters = "in\nout\n") {
    writeFile(dir.file("vantor.par"), parameters);
    writeFile(dir.file("in.pgm"), kImage);
  }
};

// The console is a pipe whose reading end is already closed.
void consoleToBrokenPipe() {
  int ends[2];
  if (pipe(ends) != 0) _exit(125);
  close(ends[0]);
  dup2(ends[1], 1);
  close(ends[1]);
  // The test runner may have set SIGPIPE aside; the tool must not depend on that.
  signal(SIGPIPE, SIG_DFL);
}

TEST(MemoryExhaustion, GridCannotBeObtainedAtStart) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory needs no address limit";
  Scene scene;
  BinaryRun run = runBinary(scene.dir.path, [] {
    // Room for the program and its libraries, not for the 19,360,000-byte grid.
    struct rlimit limit = {16 << 20, 16 << 20};
    setrlimit(RLIMIT_AS, &limit);
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, std::string("No traceback is available.\nOperating system error: ") +
                         strerror(ENOMEM) + "\nMemory allocation failed\n");
  EXPECT_EQ(fileSize(scene.dir.file("out.pgm")), -1);
  EXPECT_EQ(readFile(scene.dir.file("in.pgm")), kImage);
}

TEST(BrokenPipe, NormalRunLosesOnlyTheConsoleLines) {
  Scene scene;
  BinaryRun run = runBinary(scene.dir.path, consoleToBrokenPipe);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(readFile(scene.dir.file("out.pgm")), kMirrored);
  EXPECT_EQ(readFile(scene.dir.file("in.pgm")), kImage);
}

TEST(BrokenPipe, FailureStillReports) {
  Scene scene("in\nout\n");
  writeFile(scene.dir.file("in.pgm"), "P2\n3 2\n255\n1 2 x\n");
  BinaryRun run = runBinary(scene.dir.path, consoleToBrokenPipe);
  EXPECT_EQ(run.status, 2);
  // Built by appending: GCC 12 sees a false array-bounds fault in a chain of + here.
  std::string report = "At line 88 of file vantor16bit (Unit 27 \"in.pgm";
  report.append(54, ' ');
  report +=
      "\")\nNo traceback is available.\nRuntime error: Bad real number in item 3 of list input\n";
  EXPECT_EQ(run.err, report);
  EXPECT_EQ(fileSize(scene.dir.file("out.pgm")), -1);
}

TEST(FileSizeLimit, OutputBeyondTheLimitIsReported) {
  Scene scene;
  BinaryRun run = runBinary(scene.dir.path, [] {
    // The whole image is held until the close; then only the first 100 bytes may be written.
    struct rlimit limit = {100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_DFL);
  });
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, kConsoleLines);
  EXPECT_EQ(run.err, std::string("At line 112 of file vantor16bit\nNo traceback is available.\n"
                                 "Runtime error: ") +
                         strerror(EFBIG) + "\n");
  EXPECT_EQ(readFile(scene.dir.file("out.pgm")), std::string(kMirrored, 100));
  EXPECT_EQ(readFile(scene.dir.file("in.pgm")), kImage);
}

// Rows of 16-bit samples, wide enough that the rows are rendered eight samples at a time, and
// long enough to pass several held blocks on: the row statement that hands on the block reaching
// beyond the limit reports it, and the file keeps exactly the bytes before the limit.
TEST(FileSizeLimit, RowsBeyondTheLimitAreReported) {
  std::string image = "P2\n300 60\n65535\n";
  for (int r = 0; r < 60; ++r) {
    for (int c = 0; c < 300; ++c) {
      image += ' ';
      image += std::to_string((r * 7919 + c * 104'729) % 65'536);
    }
    image += "\n";
  }
  Scene scene;
  writeFile(scene.dir.file("in.pgm"), image);
  BinaryRun whole = runBinary(scene.dir.path, [] {});
  ASSERT_EQ(whole.status, 0);
  const std::string mirrored = readFile(scene.dir.file("out.pgm"));
  ASSERT_GT(mirrored.size(), 100'000u);
  for (long long limit : {20'000LL, 50'000LL, 80'001LL}) {
    unlink(scene.dir.file("out.pgm").c_str());
    BinaryRun run = runBinary(scene.dir.path, [limit] {
      struct rlimit size = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      setrlimit(RLIMIT_FSIZE, &size);
      signal(SIGXFSZ, SIG_DFL);
    });
    EXPECT_EQ(run.status, 2) << limit;
    // The unit's file name is the output name padded to its 60 characters.
    std::string report = "At line 110 of file vantor16bit (Unit 27 \"out.pgm";
    report.append(53, ' ');
    report += "\")\nNo traceback is available.\nRuntime error: ";
    report += strerror(EFBIG);
    report += '\n';
    EXPECT_EQ(run.err, report) << limit;
    EXPECT_EQ(readFile(scene.dir.file("out.pgm")), mirrored.substr(0, static_cast<size_t>(limit)))
        << limit;
  }
}

}  // namespace
