// Systematic faults in a rich input image: cut at every byte, and every byte replaced in turn by
// each character that means something to the reader. Every run must end with status 0 or a
// well-formed report, leave the input as it was, and make the output exactly when statement 98
// was reached. The runs are forked from the test, not executed, to keep the sweep fast.
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "tests/child_process.h"
#include "tests/run_ending.h"
#include "tests/temp_dir.h"
#include "tool/mirror_tool.h"

namespace {

// All four keys, a date read again after the backspace, reals in several spellings, repeat
// counts with and without a value, quoted texts, and CR LF line ends.
constexpr char kRichImage[] =
    "P2\r\n"
    "# pixsiz 0.25\r\n"
    "'#' \"lat0\" -12.5\r\n"
    "# lon0 1.5D2\r\n"
    "# date 45 30 12 7 3 2024\r\n"
    "# 'quoted label' 3\r\n"
    "3 2\r\n"
    "255\r\n"
    "1 2*7.5\r\n"
    "4,5e0 -6.\r\n";

// Runs the tool on `image` in `dir` and returns what was wrong with the run, or "".
std::string runOnImage(const TempDir& dir, const std::string& image) {
  const std::string input = dir.file("in.pgm");
  const std::string output = dir.file("out.pgm");
  writeFile(input, image);
  ChildRun run = runInChild([&] {
    if (chdir(dir.path.c_str()) != 0) return;
    vantor::runMirrorTool(vantor::obtainPixelGrid());
  });
  std::string problem = vantor::checkRunEnding(run.status, run.out, run.err);
  if (readFile(input) != image) problem += " [input changed]";
  bool outputExists = access(output.c_str(), F_OK) == 0;
  if (outputExists != vantor::reachedOutputImage(run.out)) problem += " [output file mismatch]";
  unlink(output.c_str());
  return problem;
}

TempDir& preparedDirectory() {
  static TempDir dir;
  writeFile(dir.file("vantor.par"), "in\nout\n");
  return dir;
}

TEST(FaultSweep, RichImageRunsWhole) {
  TempDir& dir = preparedDirectory();
  writeFile(dir.file("in.pgm"), kRichImage);
  ChildRun run = runInChild([&] {
    if (chdir(dir.path.c_str()) != 0) return;
    vantor::runMirrorTool(vantor::obtainPixelGrid());
  });
  ASSERT_EQ(run.status, 0) << run.err;
  // The sweeps below only mean something if the image reaches every part of the reader.
  EXPECT_EQ(readFile(dir.file("out.pgm")),
            "P2\n"
            "#   Image from corvane if applicable rms=     0.000\n"
            "# date 45 30 12  7  3 2024\n"
            "# pixsiz    0.250\n"
            "# lat0  -12.500\n"
            "# lon0  150.000\n"
            " 3 2\n"
            " 255\n"
            " 8 8 1\n"
            " -6 5 4\n");
  unlink(dir.file("out.pgm").c_str());
}

TEST(FaultSweep, CutAtEveryByte) {
  TempDir& dir = preparedDirectory();
  const std::string image = kRichImage;
  for (size_t length = 0; length < image.size(); ++length) {
    EXPECT_EQ(runOnImage(dir, image.substr(0, length)), "") << "cut after " << length << " bytes";
  }
}

class ByteReplaced : public testing::TestWithParam<char> {};

TEST_P(ByteReplaced, AtEveryOffset) {
  TempDir& dir = preparedDirectory();
  const std::string image = kRichImage;
  for (size_t at = 0; at < image.size(); ++at) {
    std::string changed = image;
    changed[at] = GetParam();
    EXPECT_EQ(runOnImage(dir, changed), "") << "byte " << at << " replaced";
  }
}

INSTANTIATE_TEST_SUITE_P(FaultSweep, ByteReplaced,
                         testing::Values(',', '/', '*', '\'', '"', '.', 'e', 'd', '+', '-', '\n',
                                         '\r', '\0', '\xff'),
                         [](const testing::TestParamInfo<char>& info) {
                           return "Code" + std::to_string(static_cast<unsigned char>(info.param));
                         });

}  // namespace
