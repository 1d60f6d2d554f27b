// The whole run on arbitrary input-image bytes, with the parameter file "in" and "out": the run
// ends with status 0 or a well-formed report, the input is left as it was, and the output
// exists exactly when statement 98 was reached. Inputs of even length run with the AVX2 forms of
// the fast paths (where the processor has them), odd ones with the SSE2 forms.
// Each input runs twice: the raster read in one thread, then in two halves with blocks of a few
// characters, whatever the file's size; both runs must print, report, end and write alike.
#include <cstdint>
#include <limits>

#include "fuzz/whole_run_harness.h"
#include "textio/reading/halved_read.h"
#include "textio/vector_support.h"

using namespace vantor::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setUpHarness();
  writeWhole(harness().scratch + "/vantor.par", "in\nout\n");
  return 0;
}

namespace {

struct Ending {
  RunResult run;
  bool outputExists = false;
  std::string output;
};

// One run on the input, checked on its own; its output file is taken and removed.
Ending runOnce(const uint8_t* data, size_t size) {
  const std::string input = harness().scratch + "/in.pgm";
  const std::string output = harness().scratch + "/out.pgm";
  writeWhole(input, data, size);
  Ending ending;
  ending.run = runTool();
  const RunResult& run = ending.run;
  checkEnding(run);
  std::string after = readWhole(input);
  if (after.size() != size || (size != 0 && memcmp(after.data(), data, size) != 0)) {
    breach("the input image was changed", run.out, run.err);
  }
  ending.outputExists = access(output.c_str(), F_OK) == 0;
  if (ending.outputExists != vantor::reachedOutputImage(run.out)) {
    breach(ending.outputExists ? "an output file before statement 98" : "no output file after 98",
           run.out, run.err);
  }
  if (ending.outputExists) {
    ending.output = readWhole(output);
    unlink(output.c_str());
  }
  return ending;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  textio::allowAvx2(size % 2 == 0);
  textio::setHalvedReadSizes(std::numeric_limits<int64_t>::max(), 1);
  Ending one = runOnce(data, size);
  textio::setHalvedReadSizes(0, 8 + size % 120);
  Ending two = runOnce(data, size);
  if (two.run.status != one.run.status || two.run.out != one.run.out ||
      two.run.err != one.run.err || two.outputExists != one.outputExists ||
      two.output != one.output) {
    breach("the raster read in two halves ended otherwise than in one thread", two.run.out,
           two.run.err);
  }
  return 0;
}
