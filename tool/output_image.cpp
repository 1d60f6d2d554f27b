// The output image: open with status "unknown", the console line of statement 99, the fixed
// header with the metadata in its edit formats, the dimension records, and one record per row
// with the samples in reverse column order, then the close.
//   P2
//   #   Image from corvane if applicable rms=     0.000
//   # date  1  2  3  4  5 2004
//   # pixsiz    0.250
//   # lat0   45.500
//   # lon0   -7.250
//    3 2
//    255
//    3 2 1
#include "textio/failure_report.h"
#include "textio/writing/record_writer.h"
#include "tool/mirror_tool.h"
#include "tool/statements.h"

namespace vantor {

namespace {

constexpr char kWritingOutput[] = "Writing output image ";
constexpr char kMagic[] = "P2";
constexpr char kRmsText[] = "#   Image from corvane if applicable rms=";
constexpr char kDateText[] = "# date ";
constexpr char kPixsizText[] = "# pixsiz ";
constexpr char kLat0Text[] = "# lat0 ";
constexpr char kLon0Text[] = "# lon0 ";

constexpr char kMagicFormat[] = "(A)";
constexpr char kRmsFormat[] = "(A,f10.3)";
constexpr char kDateFormat[] = "(A,I2,1x,I2,1x,I2,1x,I2,1x,I2,1x,I4)";
constexpr char kMetadataFormat[] = "(A,F8.3)";

template <size_t N>
void writeText(const char (&text)[N]) {
  textio::writeCharacter(text, N - 1);
}

// The run holds no value of its own for this line's real item; it shows pixsiz.
void announceOutput(float pixsiz) {
  textio::beginStatement(kSourceName, 99, false, false);
  textio::beginWrite(kConsole, nullptr);
  writeText(kWritingOutput);
  textio::writeReal(pixsiz);
  textio::endWrite();
  textio::endStatement();
}

void writeMagic() {
  textio::beginStatement(kSourceName, 100, false, false);
  textio::beginWrite(kImageUnit, kMagicFormat);
  writeText(kMagic);
  textio::endWrite();
  textio::endStatement();
}

template <size_t N>
void writeRealRecord(int32_t statementNumber, const char* format, const char (&text)[N],
                     float value) {
  textio::beginStatement(kSourceName, statementNumber, false, false);
  textio::beginWrite(kImageUnit, format);
  writeText(text);
  textio::writeReal(value);
  textio::endWrite();
  textio::endStatement();
}

void writeDate(const int32_t (&date)[6]) {
  textio::beginStatement(kSourceName, 103, false, false);
  textio::beginWrite(kImageUnit, kDateFormat);
  writeText(kDateText);
  for (int32_t field : date) textio::writeInteger(field);
  textio::endWrite();
  textio::endStatement();
}

void writeDimensions(const ImageDimensions& dimensions) {
  textio::beginStatement(kSourceName, 107, false, false);
  textio::beginWrite(kImageUnit, nullptr);
  textio::writeInteger(dimensions.ncols);
  textio::writeInteger(dimensions.nrows);
  textio::endWrite();
  textio::endStatement();

  textio::beginStatement(kSourceName, 108, false, false);
  textio::beginWrite(kImageUnit, nullptr);
  textio::writeInteger(dimensions.maxval);
  textio::endWrite();
  textio::endStatement();
}

// Statement 110, once per row: grid row nrows + 1 - k holds input row k, so the rows come out
// in the input's order, which is the grid's own; each row's samples go out from its last column
// to its first, mirrored. The samples are taken in place, no row is copied.
void writeRows(PixelGrid grid, const ImageDimensions& dimensions) {
  const float* row = grid.samples;
  size_t rowLength = dimensions.ncols > 0 ? static_cast<size_t>(dimensions.ncols) : 0;
  for (int32_t r = dimensions.nrows; r >= 1; --r) {
    textio::beginStatement(kSourceName, 110, false, false);
    textio::writeNearestIntegerRecord(kImageUnit, row, dimensions.ncols);
    textio::endStatement();
    row += rowLength;
  }
}

}  // namespace

void writeOutputImage(const ImageFile& outfile, const ImageMetadata& metadata,
                      const ImageDimensions& dimensions, PixelGrid grid) {
  // A refused name ends the run here, before the open could create or replace any file.
  openImageStatement(98, outfile, textio::OpenStatus::Unknown);
  announceOutput(metadata.pixsiz);
  writeMagic();
  writeRealRecord(102, kRmsFormat, kRmsText, metadata.rms);
  writeDate(metadata.date);
  writeRealRecord(104, kMetadataFormat, kPixsizText, metadata.pixsiz);
  writeRealRecord(105, kMetadataFormat, kLat0Text, metadata.lat0);
  writeRealRecord(106, kMetadataFormat, kLon0Text, metadata.lon0);
  writeDimensions(dimensions);
  writeRows(grid, dimensions);
  closeStatement(112, kImageUnit);
}

}  // namespace vantor
