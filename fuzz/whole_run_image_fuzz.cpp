// The whole run on arbitrary input-image bytes, with the parameter file "in" and "out": the run
// ends with status 0 or a well-formed report, the input is left as it was, and the output
// exists exactly when statement 98 was reached. Inputs of even length run with the AVX2 forms of
// the fast paths (where the processor has them), odd ones with the SSE2 forms.
#include "fuzz/whole_run_harness.h"
#include "textio/vector_support.h"

using namespace vantor::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setUpHarness();
  writeWhole(harness().scratch + "/vantor.par", "in\nout\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = harness().scratch + "/in.pgm";
  const std::string output = harness().scratch + "/out.pgm";
  writeWhole(input, data, size);
  textio::allowAvx2(size % 2 == 0);
  RunResult run = runTool();
  checkEnding(run);
  std::string after = readWhole(input);
  if (after.size() != size || (size != 0 && memcmp(after.data(), data, size) != 0)) {
    breach("the input image was changed", run.out, run.err);
  }
  bool outputExists = access(output.c_str(), F_OK) == 0;
  if (outputExists != vantor::reachedOutputImage(run.out)) {
    breach(outputExists ? "an output file before statement 98" : "no output file after 98", run.out,
           run.err);
  }
  if (outputExists) unlink(output.c_str());
  return 0;
}
