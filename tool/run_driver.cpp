// The run, as far as it goes yet: the parameter file is opened and closed, then the run stops.
#include "textio/failure_report.h"
#include "textio/text_unit.h"
#include "tool/mirror_tool.h"

namespace vantor {

namespace {

constexpr char kParameterFile[] = "vantor.par";
constexpr int32_t kParameterUnit = 1;

}  // namespace

void runMirrorTool(PixelGrid) {
  textio::beginStatement(kSourceName, 48, false, false);
  textio::openConnection(kParameterUnit, kParameterFile, sizeof kParameterFile - 1,
                         textio::OpenStatus::Old);
  textio::endStatement();
  textio::beginStatement(kSourceName, 51, false, false);
  textio::closeConnection(kParameterUnit);
  textio::endStatement();
  textio::normalStop();
}

}  // namespace vantor
