// The whole run on arbitrary parameter-file bytes, next to a small valid image "in.pgm": the run
// ends with status 0 or a well-formed report, and leaves no new or changed file behind unless
// statement 98 was reached (the output may then be any name, the input image included).
#include "fuzz/whole_run_harness.h"

using namespace vantor::fuzz;

namespace {

constexpr char kImage[] =
    "P2\n# pixsiz 0.5\n# lat0 -12.5\n# lon0 130.25\n# date 2024 3 7 12 30 45\n3 2\n255\n"
    "1 2 3\n4 5.5 6\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setUpHarness();
  writeWhole(harness().scratch + "/in.pgm", kImage);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string parameters = harness().scratch + "/vantor.par";
  const std::string image = harness().scratch + "/in.pgm";
  writeWhole(parameters, data, size);
  RunResult run = runTool();
  checkEnding(run);

  bool reached = vantor::reachedOutputImage(run.out);
  std::set<std::string> names = listScratch();
  bool imageKept = readWhole(image) == kImage;
  std::string parametersAfter = readWhole(parameters);
  if (parametersAfter.size() != size ||
      (size != 0 && memcmp(parametersAfter.data(), data, size) != 0)) {
    breach("the parameter file was changed", run.out, run.err);
  }
  size_t added = names.size() - 2;
  if (!reached && (added != 0 || !imageKept)) {
    breach("a file was made or changed before statement 98", run.out, run.err);
  }
  if (added > 1 || (added == 1 && !imageKept)) {
    breach("more than the one output file was written", run.out, run.err);
  }
  for (const std::string& name : names) {
    if (name != "vantor.par" && name != "in.pgm") removeFromScratch(name);
  }
  if (!imageKept) writeWhole(image, kImage);
  return 0;
}
