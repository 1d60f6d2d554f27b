// The first record of an input image: the magics of the other Netpbm formats, and "P2" with values
// after it on the same record, are refused with a message saying how to convert the file; every
// other record is not.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tool/mirror_tool.h"

namespace {

// Returns an empty string when describeForeignFormat declines, so refusals and pass-overs can be
// compared as plain strings.
std::string describe(const std::string& record) {
  char text[vantor::kForeignFormatTextLength];
  // The name is passed as a length, sizeof minus the terminator: 11 characters.
  const char fileName[] = "scene01.pgm";
  if (!vantor::describeForeignFormat(reinterpret_cast<const unsigned char*>(record.data()),
                                     record.size(), fileName, sizeof fileName - 1, text)) {
    return "";
  }
  // The buffer is read as text up to its first NUL.
  return text;
}

// This sentence ends every message, whether the format is foreign or the P2 record holds values.
constexpr char kKeepLines[] = "; man vantor16bit shows how to keep its # lines";

// Values after the magic and a carriage return do not change the message; the conversion command
// depends on whether the image is a bitmap, a pixmap or PAM.
TEST(DescribeForeignFormat, OtherNetpbmFormatsAreNamedWithTheCommandThatConvertsThem) {
  const struct {
    const char* record;
    const char* text;
  } cases[] = {
      {"P1",
       "scene01.pgm is a plain bitmap (P1): convert it with pgmtopgm < scene01.pgm | "
       "pnmtoplainpnm"},
      {"P3",
       "scene01.pgm is a plain pixmap (P3): convert it with ppmtopgm scene01.pgm | "
       "pnmtoplainpnm"},
      {"P4",
       "scene01.pgm is a binary bitmap (P4): convert it with pgmtopgm < scene01.pgm | "
       "pnmtoplainpnm"},
      {"P5", "scene01.pgm is a binary graymap (P5): convert it with pnmtoplainpnm scene01.pgm"},
      {"P6",
       "scene01.pgm is a binary pixmap (P6): convert it with ppmtopgm scene01.pgm | "
       "pnmtoplainpnm"},
      {"P7",
       "scene01.pgm is a PAM image (P7): convert it with pamtopnm scene01.pgm | ppmtopgm | "
       "pnmtoplainpnm"},
      {"P5 3 2 255",
       "scene01.pgm is a binary graymap (P5): convert it with pnmtoplainpnm scene01.pgm"},
      {"P6\r",
       "scene01.pgm is a binary pixmap (P6): convert it with ppmtopgm scene01.pgm | "
       "pnmtoplainpnm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(c.record), c.text + std::string(kKeepLines)) << c.record;
  }
}

// A value counts once a digit appears, either directly or after one sign and/or point. That holds
// even with no blank after P2, as in "P23 2 255".
TEST(DescribeForeignFormat, ValuesOnTheGraymapMagicRecordAreRefused) {
  const std::string refused =
      "scene01.pgm has values after P2 on its first line: put P2 on a line of its own, as "
      "pnmtoplainpnm scene01.pgm does" +
      std::string(kKeepLines);
  const char* records[] = {"P2 3 2 255",  "P2 3",  "P2\t 3 2", "P23 2 255",
                           "P2 -3 2 255", "P2 +3", "P2 .5",    "P2 -.5"};
  for (const char* record : records) EXPECT_EQ(describe(record), refused) << record;
}

// P2 followed only by white space, a comment, a sign or point with no digit after it, or a letter
// is accepted. A magic that is lowercase, not at the start, broken by a NUL, or not P1 to P7 is
// not recognised.
TEST(DescribeForeignFormat, AnyOtherFirstRecordIsPassedOver) {
  const std::string records[] = {"P2",
                                 "P2   ",
                                 "P2\t",
                                 "P2\r",
                                 "P2 # made by hand 3 2 255",
                                 "P2#3",
                                 "P2 -",
                                 "P2 .",
                                 "P2 - 3",
                                 "P2 x3",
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

// The longest messages, with a name of 60 characters, are not cut.
TEST(DescribeForeignFormat, NameOfSixtyCharacters) {
  // Sixty characters, given twice in the longest messages, must fit in kForeignFormatTextLength.
  std::string name(60, 'n');
  const struct {
    const char* record;
    std::string text;
  } cases[] = {
      {"P7", name + " is a PAM image (P7): convert it with pamtopnm " + name +
                 " | ppmtopgm | pnmtoplainpnm" + kKeepLines},
      {"P2 3 2 255", name +
                         " has values after P2 on its first line: put P2 on a line of its own, "
                         "as pnmtoplainpnm " +
                         name + " does" + kKeepLines},
  };
  for (const auto& c : cases) {
    char text[vantor::kForeignFormatTextLength];
    // ASSERT stops the case if the function declines, before the buffer is read.
    ASSERT_TRUE(vantor::describeForeignFormat(reinterpret_cast<const unsigned char*>(c.record),
                                              std::strlen(c.record), name.data(), name.size(),
                                              text));
    EXPECT_EQ(std::string(text), c.text);
  }
}

}  // namespace
