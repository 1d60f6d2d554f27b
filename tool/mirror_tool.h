// The mirror tool: the run driver and its statement sequence, the file names derived from the
// parameter file, the header scan, the raster load and the output image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

inline constexpr const char* kSourceName = "vantor16bit";
inline constexpr size_t kNameLength = 60;
inline constexpr int32_t kGridSide = 2200;

// Room for 2200 x 2200 32-bit reals. The samples stand in the order the file gives them, ncols to
// a row: grid row r (from 1) is file row nrows + 1 - r, so element (r, s), both from 1, is
// samples[(nrows - r) * ncols + (s - 1)]. The raster load and the row writer then both walk the
// block forward, a row at a time, and an image touches only as many pages as it has samples.
struct PixelGrid {
  float* samples = nullptr;
  void* block = nullptr;  // the allocation the samples lie in, for free()
};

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

// Why the derived file name would not be the base name as written followed by ".pgm". `cut`
// says that the read lost characters of the name beyond its 60.
enum class NameFault { None, Empty, HoldsBlank, TooLong };
NameFault findNameFault(const char (&baseName)[kNameLength], bool cut);

// Room for the longest refusal: its text with a 60-character name.
inline constexpr size_t kRefusalLength = 128;

// An image's file name, and the message that refuses it when it is not the name as written
// (empty otherwise): the open of that image then fails with it, and no other file is read,
// created or replaced.
struct ImageFile {
  char name[kNameLength];
  char refusal[kRefusalLength];
};
void nameImageFile(const char (&baseName)[kNameLength], bool cut, ImageFile& file);

// When `record`, the first record of the input image `fileName` (trailing blanks dropped),
// begins with the magic of another Netpbm format, or with "P2" and a value after it, fills `text`
// with the message that says how to convert the file, and returns true. The message names the
// file twice, in its text and in the command line, so its room is for two 60-character names.
inline constexpr size_t kForeignFormatTextLength = 320;
bool describeForeignFormat(const unsigned char* record, size_t recordLength, const char* fileName,
                           size_t fileNameLength, char (&text)[kForeignFormatTextLength]);

void scanHeader(ImageMetadata& metadata, ImageDimensions& dimensions);
void loadRaster(PixelGrid grid, const ImageDimensions& dimensions);
void writeOutputImage(const ImageFile& outfile, const ImageMetadata& metadata,
                      const ImageDimensions& dimensions, PixelGrid grid);

}  // namespace vantor
