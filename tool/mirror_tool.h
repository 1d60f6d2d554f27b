// The mirror tool: the run driver and its statement sequence, the file names derived from the
// parameter file, the header scan, the raster load and the output image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

inline constexpr const char* kSourceName = "vantor16bit";
inline constexpr size_t kNameLength = 60;
inline constexpr int32_t kGridSide = 2200;

// 2200 x 2200 32-bit reals, column-major: element (r, s), both from 1, is
// samples[(s - 1) * kGridSide + (r - 1)].
struct PixelGrid {
  float* samples = nullptr;
};

// The raster load and the row writer go down the grid's rows, each row across all columns. A
// 64-byte cache line of a column holds sixteen rows, and a column is 8,800 bytes long, so at
// every eighth row half the columns need a new line, all at once. On those rows the loops ask
// for the lines kPrefetchRows further on, column by column ahead of their turn; on the others
// they ask for nothing. The row to ask for while at row r, or nullptr.
inline constexpr int32_t kPrefetchRows = 8;
inline const float* rowToPrefetch(PixelGrid grid, int32_t r) {
  if ((r - 1) % kPrefetchRows != 0 || r <= kPrefetchRows) return nullptr;
  return grid.samples + (r - 1 - kPrefetchRows);
}

struct ImageMetadata {
  float pixsiz = 0.0f;
  float lat0 = 0.0f;
  float lon0 = 0.0f;
  int32_t date[6] = {0, 0, 0, 1, 1, 1980};
  float rms = 0.0f;
};

struct ImageDimensions {
  int32_t ncols = 0;
  int32_t nrows = 0;
  int32_t maxval = 0;
};

// Obtains the zero-filled grid block; ends the run through systemFailure when it cannot.
PixelGrid obtainPixelGrid();

// The whole run, statements 48 to 117; returns only through normalStop or a failure report.
[[noreturn]] void runMirrorTool(PixelGrid grid);

// The base name up to its first blank, followed by ".pgm", fitted into 60 characters.
void deriveFileName(const char (&baseName)[kNameLength], char (&fileName)[kNameLength]);

void scanHeader(ImageMetadata& metadata, ImageDimensions& dimensions);
void loadRaster(PixelGrid grid, const ImageDimensions& dimensions);
void writeOutputImage(const char (&outfile)[kNameLength], const ImageMetadata& metadata,
                      const ImageDimensions& dimensions, PixelGrid grid);

}  // namespace vantor
