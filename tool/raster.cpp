// The raster load: the console line of statement 87, one read statement that takes every sample
// into the grid (file row k into grid row nrows + 1 - k), and the close of the input image.
#include <cstdio>

#include "textio/failure_report.h"
#include "textio/reading/free_format_reader.h"
#include "textio/reading/halved_read.h"
#include "textio/writing/record_writer.h"
#include "tool/mirror_tool.h"
#include "tool/statements.h"

namespace vantor {

namespace {

constexpr char kReadingData[] = "Reading data...";
constexpr char kImageTooLarge[] = "Image of %d columns and %d rows does not fit the %d x %d grid";
constexpr char kNegativeDimension[] = "Image of %d columns and %d rows has a negative dimension";

void announceLoad() {
  textio::beginStatement(kSourceName, 87, false, false);
  textio::beginWrite(kConsole, nullptr);
  textio::writeCharacter(kReadingData, sizeof kReadingData - 1);
  textio::endWrite();
  textio::endStatement();
}

bool hasNegativeSide(const ImageDimensions& dimensions) {
  return dimensions.ncols < 0 || dimensions.nrows < 0;
}

bool fitsGrid(const ImageDimensions& dimensions) {
  // A side of 0 has no items at all, so only images that would store a sample are held to the
  // grid's size.
  if (dimensions.ncols == 0 || dimensions.nrows == 0) return true;
  return dimensions.ncols <= kGridSide && dimensions.nrows <= kGridSide;
}

// Raised in place of the load, so a sample can never land outside the block and no output is
// written with a dimension record that describes no image; the statement names connection 27
// like any failing read of it.
void refuseImage(const ImageDimensions& dimensions) {
  textio::recordConnection(*textio::findConnection(kImageUnit));
  char text[sizeof kImageTooLarge + 4 * 11];
  if (hasNegativeSide(dimensions)) {
    std::snprintf(text, sizeof text, kNegativeDimension, dimensions.ncols, dimensions.nrows);
  } else {
    std::snprintf(text, sizeof text, kImageTooLarge, dimensions.ncols, dimensions.nrows, kGridSide,
                  kGridSide);
  }
  textio::raiseCondition(textio::ConditionKind::ItemConversion, text);
}

// Statement 88. The items run down the file's rows, from grid row nrows to 1, and along each
// row from column 1 to ncols: in the grid's order, so they are stored one after the other.
void readSamples(PixelGrid grid, const ImageDimensions& dimensions) {
  textio::beginStatement(kSourceName, 88, false, false);
  if (hasNegativeSide(dimensions) || !fitsGrid(dimensions)) {
    refuseImage(dimensions);
    textio::endStatement();
    return;
  }
  textio::TextUnit* unit = textio::startRead(kImageUnit);
  textio::beginFreeFormatRead(*unit);
  bool noItems = dimensions.nrows == 0 || dimensions.ncols == 0;
  // The grid holds the rows one after the other, so the items are one run through the block;
  // it still holds the zeros it was obtained with, as the halved read requires.
  textio::readRealItemsInHalves(unit, grid.samples,
                                noItems ? 0 : dimensions.nrows * dimensions.ncols);
  textio::discardRecordRest();
  textio::finishRead(unit, noItems);
  textio::endStatement();
}

}  // namespace

void loadRaster(PixelGrid grid, const ImageDimensions& dimensions) {
  announceLoad();
  readSamples(grid, dimensions);
  closeStatement(89, kImageUnit);
}

}  // namespace vantor
