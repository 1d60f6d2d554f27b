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

// The raster load and the row writer take a row's samples column after column, and consecutive
// columns are 8,800 bytes apart: every sample stands in a cache line of its own, and a row's
// 2,200 lines do not stay in the first-level cache until the next row comes to them. So while
// one sample is taken, the line of the sample kPrefetchColumns further along the row is asked
// for. Near the row's end that address lies outside the block; it is formed as an integer and
// only handed to the prefetch, which never faults and never reads.
inline constexpr ptrdiff_t kPrefetchColumns = 32;

template <bool kForWriting>
inline void prefetchColumnAhead(const float* sample, ptrdiff_t direction) {
  uintptr_t address = reinterpret_cast<uintptr_t>(sample) +
                      static_cast<uintptr_t>(direction * kPrefetchColumns * kGridSide *
                                             static_cast<ptrdiff_t>(sizeof(float)));
  __builtin_prefetch(reinterpret_cast<const void*>(address), kForWriting ? 1 : 0);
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
