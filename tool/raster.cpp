// The raster load: the console line of statement 87, one read statement that takes every sample
// into the grid (file row k into grid row nrows + 1 - k), and the close of the input image.
#include <cstdio>

#include "textio/failure_report.h"
#include "textio/reading/halved_read.h"
#include "textio/records/text_unit.h"
#include "textio/writing/record_writer.h"
#include "tool/mirror_tool.h"
#include "tool/statements.h"

namespace vantor {

namespace {

constexpr char kReadingData[] = "Reading data...";
constexpr char kImageTooLarge[] = "Image of %d columns and %d rows does not fit the %d x %d grid";
constexpr char kNegativeDimension[] = "Image of %d columns and %d rows has a negative dimension";

void announceLoad() {
  writeStatement(Statement::AnnounceReading, Connection::Console, kFreeFormat,
                 [] { textio::writeCharacter(kReadingData, sizeof kReadingData - 1); });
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

// The read statement fails in place of the load, so a sample can never land outside the block
// and no output is written with a dimension record that describes no image; it names the image
// connection like any failing read of it.
void refuseImage(const ImageDimensions& dimensions) {
  statementFrame(Statement::ReadSamples, Wanted::NoOutcome, [&] {
    textio::recordConnection(*textio::findConnection(connectionNumber(Connection::Image)));
    char text[sizeof kImageTooLarge + 4 * 11];
    if (hasNegativeSide(dimensions)) {
      std::snprintf(text, sizeof text, kNegativeDimension, dimensions.ncols, dimensions.nrows);
    } else {
      std::snprintf(text, sizeof text, kImageTooLarge, dimensions.ncols, dimensions.nrows,
                    kGridSide, kGridSide);
    }
    textio::raiseCondition(textio::ConditionKind::ItemConversion, text);
  });
}

// The items run down the file's rows, from grid row nrows to 1, and along each row from column
// 1 to ncols: in the grid's order, so they are stored one after the other.
void readSamples(PixelGrid grid, const ImageDimensions& dimensions) {
  bool noItems = dimensions.nrows == 0 || dimensions.ncols == 0;
  readStatement(Statement::ReadSamples, Connection::Image, Wanted::NoOutcome,
                noItems ? ItemList::Empty : ItemList::Given, [&](textio::TextUnit& unit) {
                  // The grid holds the rows one after the other, so the items are one run
                  // through the block; it still holds the zeros it was obtained with, as the
                  // halved read requires.
                  textio::readRealItemsInHalves(&unit, grid.samples,
                                                noItems ? 0 : dimensions.nrows * dimensions.ncols);
                });
}

}  // namespace

void loadRaster(PixelGrid grid, const ImageDimensions& dimensions) {
  announceLoad();
  if (!hasNegativeSide(dimensions) && fitsGrid(dimensions)) {
    readSamples(grid, dimensions);
  } else {
    refuseImage(dimensions);
  }
  closeStatement(Statement::CloseInput, Connection::Image);
}

}  // namespace vantor
