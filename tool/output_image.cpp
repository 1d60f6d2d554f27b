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
#include "textio/records/text_unit.h"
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
  writeStatement(Statement::AnnounceWriting, Connection::Console, kFreeFormat, [&] {
    writeText(kWritingOutput);
    textio::writeReal(pixsiz);
  });
}

template <size_t N>
void writeRealRecord(Statement number, const char* format, const char (&text)[N], float value) {
  writeStatement(number, Connection::Image, format, [&] {
    writeText(text);
    textio::writeReal(value);
  });
}

void writeHeader(const ImageMetadata& metadata, const ImageDimensions& dimensions) {
  writeStatement(Statement::WriteMagic, Connection::Image, kMagicFormat, [] { writeText(kMagic); });
  writeRealRecord(Statement::WriteRms, kRmsFormat, kRmsText, metadata.rms);
  writeStatement(Statement::WriteDate, Connection::Image, kDateFormat, [&] {
    writeText(kDateText);
    for (int32_t field : metadata.date) textio::writeInteger(field);
  });
  writeRealRecord(Statement::WritePixsiz, kMetadataFormat, kPixsizText, metadata.pixsiz);
  writeRealRecord(Statement::WriteLat0, kMetadataFormat, kLat0Text, metadata.lat0);
  writeRealRecord(Statement::WriteLon0, kMetadataFormat, kLon0Text, metadata.lon0);
  writeStatement(Statement::WriteDimensions, Connection::Image, kFreeFormat, [&] {
    textio::writeInteger(dimensions.ncols);
    textio::writeInteger(dimensions.nrows);
  });
  writeStatement(Statement::WriteMaxval, Connection::Image, kFreeFormat,
                 [&] { textio::writeInteger(dimensions.maxval); });
}

// Once per row: grid row nrows + 1 - k holds input row k, so the rows come out in the input's
// order, which is the grid's own; each row's samples go out from its last column to its first,
// mirrored. The samples are taken in place, no row is copied.
void writeRows(PixelGrid grid, const ImageDimensions& dimensions) {
  const float* row = grid.samples;
  size_t rowLength = dimensions.ncols > 0 ? static_cast<size_t>(dimensions.ncols) : 0;
  for (int32_t r = dimensions.nrows; r >= 1; --r) {
    writeRowStatement(Statement::WriteRow, Connection::Image, row, dimensions.ncols);
    row += rowLength;
  }
}

}  // namespace

void writeOutputImage(const ImageFile& outfile, const ImageMetadata& metadata,
                      const ImageDimensions& dimensions, PixelGrid grid) {
  // A refused name ends the run here, before the open could create or replace any file.
  openImageStatement(Statement::OpenOutput, outfile, textio::OpenStatus::Unknown);
  announceOutput(metadata.pixsiz);
  writeHeader(metadata, dimensions);
  writeRows(grid, dimensions);
  closeStatement(Statement::CloseOutput, Connection::Image);
}

}  // namespace vantor
