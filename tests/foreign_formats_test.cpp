// The first record of an input image: the magics of the other Netpbm formats are refused with a
// message naming the format and its conversion; every other record is not.
#include <gtest/gtest.h>

#include <string>

#include "tool/mirror_tool.h"

namespace {

std::string describe(const std::string& record) {
  char text[vantor::kForeignFormatTextLength];
  const char fileName[] = "scene01.pgm";
  if (!vantor::describeForeignFormat(reinterpret_cast<const unsigned char*>(record.data()),
                                     record.size(), fileName, sizeof fileName - 1, text)) {
    return "";
  }
  return text;
}

TEST(DescribeForeignFormat, OtherNetpbmFormatsAreNamed) {
  const struct {
    const char* record;
    const char* text;
  } cases[] = {
      {"P1", "scene01.pgm is a plain bitmap (P1): convert it with pgmtopgm and pnmtoplainpnm"},
      {"P3", "scene01.pgm is a plain pixmap (P3): convert it with ppmtopgm and pnmtoplainpnm"},
      {"P4", "scene01.pgm is a binary bitmap (P4): convert it with pgmtopgm and pnmtoplainpnm"},
      {"P5", "scene01.pgm is a binary graymap (P5): convert it with pnmtoplainpnm"},
      {"P6", "scene01.pgm is a binary pixmap (P6): convert it with ppmtopgm and pnmtoplainpnm"},
      {"P7",
       "scene01.pgm is a PAM image (P7): convert it with pamtopnm, ppmtopgm and pnmtoplainpnm"},
      {"P5 3 2 255", "scene01.pgm is a binary graymap (P5): convert it with pnmtoplainpnm"},
      {"P6\r", "scene01.pgm is a binary pixmap (P6): convert it with ppmtopgm and pnmtoplainpnm"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(c.record), c.text) << c.record;
}

TEST(DescribeForeignFormat, AnyOtherFirstRecordIsPassedOver) {
  const std::string records[] = {"P2",
                                 "P2 3 2 255",
                                 "P8",
                                 "P0",
                                 "Px",
                                 "P",
                                 "",
                                 "p5",
                                 " P5",
                                 "#P5",
                                 std::string("P\0"
                                             "5",
                                             3),
                                 "5P"};
  for (const std::string& record : records) EXPECT_EQ(describe(record), "") << record;
}

TEST(DescribeForeignFormat, NameOfSixtyCharacters) {
  std::string name(60, 'n');
  char text[vantor::kForeignFormatTextLength];
  ASSERT_TRUE(vantor::describeForeignFormat(reinterpret_cast<const unsigned char*>("P7"), 2,
                                            name.data(), name.size(), text));
  EXPECT_EQ(std::string(text),
            name + " is a PAM image (P7): convert it with pamtopnm, ppmtopgm and pnmtoplainpnm");
}

}  // namespace
