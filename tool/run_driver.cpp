// The run: the parameter file, the image file names, the input image through the header scan
// and the raster load, the output image, and the normal stop; statements 48 to 117 in order.
#include <cstring>

#include "textio/reading/free_format_reader.h"
#include "textio/records/text_unit.h"
#include "tool/mirror_tool.h"
#include "tool/statements.h"

namespace vantor {

namespace {

constexpr char kParameterFile[] = "vantor.par";

// Each read starts on the record after the one the previous read stood
// in, so two names on one record give the first as the input name only. `cut` tells that the
// name was longer than 60 characters, so that its file name is refused rather than formed from
// its first 60.
void readBaseName(Statement number, char (&name)[kNameLength], bool& cut) {
  readStatement(number, Connection::ParameterFile, Wanted::NoOutcome, ItemList::Given,
                [&] { textio::readCharacterItem(name, kNameLength, cut); });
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

  openStatement(Statement::OpenParameterFile, Connection::ParameterFile, kParameterFile,
                sizeof kParameterFile - 1, textio::OpenStatus::Old);
  readBaseName(Statement::ReadInputName, inname, innameCut);
  readBaseName(Statement::ReadOutputName, outname, outnameCut);
  closeStatement(Statement::CloseParameterFile, Connection::ParameterFile);

  ImageFile infile;
  ImageFile outfile;
  nameImageFile(inname, innameCut, infile);
  nameImageFile(outname, outnameCut, outfile);

  openImageStatement(Statement::OpenInput, infile, textio::OpenStatus::Old);
  scanHeader(metadata, dimensions);
  loadRaster(grid, dimensions);
  // The input is closed before the output is opened, so both names may be the same file.
  writeOutputImage(outfile, metadata, dimensions, grid);

  stopStatement(Statement::NormalStop);
}

}  // namespace vantor
