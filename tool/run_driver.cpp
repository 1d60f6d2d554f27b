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
// in, so two names on one record give the first as the input name only. `cut` tells that the
// name was longer than 60 characters, so that its file name is refused rather than formed from
// its first 60.
void readBaseName(int32_t statementNumber, char (&name)[kNameLength], bool& cut) {
  textio::beginStatement(kSourceName, statementNumber, false, false);
  textio::TextUnit* unit = textio::startRead(kParameterUnit);
  textio::beginFreeFormatRead(*unit);
  textio::readCharacterItem(name, kNameLength, cut);
  textio::discardRecordRest();
  textio::finishRead(unit, false);
  textio::endStatement();
}

}  // namespace

void runMirrorTool(PixelGrid grid) {
  ImageMetadata metadata;
  ImageDimensions dimensions;
  // A null value in the parameter file leaves a name blank, which its open refuses as empty.
  char inname[kNameLength];
  char outname[kNameLength];
  std::memset(inname, ' ', kNameLength);
  std::memset(outname, ' ', kNameLength);
  bool innameCut = false;
  bool outnameCut = false;

  openStatement(48, kParameterUnit, kParameterFile, sizeof kParameterFile - 1,
                textio::OpenStatus::Old);
  readBaseName(49, inname, innameCut);
  readBaseName(50, outname, outnameCut);
  closeStatement(51, kParameterUnit);

  ImageFile infile;
  ImageFile outfile;
  nameImageFile(inname, innameCut, infile);
  nameImageFile(outname, outnameCut, outfile);

  openImageStatement(58, infile, textio::OpenStatus::Old);
  scanHeader(metadata, dimensions);
  loadRaster(grid, dimensions);
  // The input is closed before the output is opened, so both names may be the same file.
  writeOutputImage(outfile, metadata, dimensions, grid);

  textio::beginStatement(kSourceName, 117, false, false);
  textio::normalStop();
}

}  // namespace vantor
