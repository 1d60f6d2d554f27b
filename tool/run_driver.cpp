// The run: the parameter file, the image file names, the input image through the header scan
// and the raster load, the output image, and the normal stop; statements 48 to 117 in order.
#include <cstring>

#include "textio/failure_report.h"
#include "textio/reading/free_format_reader.h"
#include "tool/mirror_tool.h"
#include "tool/statements.h"

namespace vantor {

namespace {

constexpr char kParameterFile[] = "vantor.par";

// Statements 49 and 50. Each read starts on the record after the one the previous read stood
// in, so two names on one record give the first as the input name only.
void readBaseName(int32_t statementNumber, char (&name)[kNameLength]) {
  textio::beginStatement(kSourceName, statementNumber, false, false);
  textio::TextUnit* unit = textio::startRead(kParameterUnit);
  textio::beginFreeFormatRead(*unit);
  textio::readCharacterItem(name, kNameLength);
  textio::discardRecordRest();
  textio::finishRead(unit, false);
  textio::endStatement();
}

}  // namespace

void runMirrorTool(PixelGrid grid) {
  ImageMetadata metadata;
  ImageDimensions dimensions;
  // A null value in the parameter file leaves a name blank, which gives the file name ".pgm".
  char inname[kNameLength];
  char outname[kNameLength];
  std::memset(inname, ' ', kNameLength);
  std::memset(outname, ' ', kNameLength);

  openStatement(48, kParameterUnit, kParameterFile, sizeof kParameterFile - 1,
                textio::OpenStatus::Old);
  readBaseName(49, inname);
  readBaseName(50, outname);
  closeStatement(51, kParameterUnit);

  char infile[kNameLength];
  char outfile[kNameLength];
  deriveFileName(inname, infile);
  deriveFileName(outname, outfile);

  openStatement(58, kImageUnit, infile, kNameLength, textio::OpenStatus::Old);
  scanHeader(metadata, dimensions);
  loadRaster(grid, dimensions);
  // The input is closed before the output is opened, so both names may be the same file.
  writeOutputImage(outfile, metadata, dimensions, grid);

  textio::beginStatement(kSourceName, 117, false, false);
  textio::normalStop();
}

}  // namespace vantor
