// Image file names derived from base names: cut at the first blank, ".pgm" appended, fitted
// into 60 characters; and the refusal of every name whose file name would differ from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tool/mirror_tool.h"

namespace {

using vantor::kNameLength;

void fill(char (&baseName)[kNameLength], const std::string& base) {
  std::memset(baseName, ' ', kNameLength);
  std::memcpy(baseName, base.data(), std::min(base.size(), kNameLength));
}

std::string derive(const std::string& base) {
  char baseName[kNameLength];
  fill(baseName, base);
  char fileName[kNameLength];
  vantor::deriveFileName(baseName, fileName);
  std::string name(fileName, kNameLength);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

struct NameCase {
  std::string base;
  std::string file;
};

TEST(DeriveFileName, CutAtFirstBlank) {
  const NameCase cases[] = {
      {"scene01", "scene01.pgm"}, {"two words", "two.pgm"},
      {" leading", ".pgm"},       {"", ".pgm"},
      {"img.pgm", "img.pgm.pgm"}, {"sub/dir/img", "sub/dir/img.pgm"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(derive(c.base), c.file) << c.base;
}

TEST(DeriveFileName, LongNamesLoseTheEndOfTheExtension) {
  const struct {
    size_t length;
    const char* ending;
  } cases[] = {{56, ".pgm"}, {57, ".pg"}, {58, ".p"}, {59, "."}};
  for (const auto& c : cases) {
    std::string base(c.length, 'a');
    EXPECT_EQ(derive(base), base + c.ending) << c.length;
  }
}

TEST(DeriveFileName, NameWithoutBlankKeepsNothing) {
  EXPECT_EQ(derive(std::string(60, 'a')), ".pgm");
}

TEST(DeriveFileName, ResultIsBlankPadded) {
  char baseName[kNameLength];
  std::memset(baseName, ' ', kNameLength);
  std::memcpy(baseName, "in", 2);
  char fileName[kNameLength];
  std::memset(fileName, 'x', kNameLength);
  vantor::deriveFileName(baseName, fileName);
  EXPECT_EQ(std::string(fileName, kNameLength), "in.pgm" + std::string(54, ' '));
}

// Exactly the names whose file name is the name as written followed by ".pgm" pass; the
// others are refused before any open, the first fault found in this order: empty, blank, long.
TEST(FindNameFault, EveryNameThatWouldBeChanged) {
  using vantor::NameFault;
  const std::string a56(56, 'a');
  const struct {
    std::string base;
    bool cut;
    NameFault fault;
  } cases[] = {
      {"scene01", false, NameFault::None},
      {a56, false, NameFault::None},
      {"sub/dir/img", false, NameFault::None},
      {"img.pgm", false, NameFault::None},
      {std::string("in\0x", 4), false, NameFault::None},  // the open finds no such file
      {"", false, NameFault::Empty},
      {"", true, NameFault::Empty},  // 60 blanks and more in quotes
      {"two words", false, NameFault::HoldsBlank},
      {" leading", false, NameFault::HoldsBlank},
      {"two words" + std::string(60, 'x'), true, NameFault::HoldsBlank},
      {a56 + "a", false, NameFault::TooLong},
      {a56 + "aaaa", false, NameFault::TooLong},
      {a56 + "aaaa", true, NameFault::TooLong},
      {"scene01", true, NameFault::TooLong},  // blanks within the 60, more after them
  };
  for (const auto& c : cases) {
    char baseName[kNameLength];
    fill(baseName, c.base);
    EXPECT_EQ(vantor::findNameFault(baseName, c.cut), c.fault) << c.base << " cut " << c.cut;
  }
}

TEST(NameImageFile, RefusalTexts) {
  const std::string a57(57, 'a');
  const struct {
    std::string base;
    bool cut;
    std::string refusal;
  } cases[] = {
      {"scene01", false, ""},
      {"", false, "File name is empty"},
      {"two words", false, "File name holds a blank: 'two words'"},
      {" lead", false, "File name holds a blank: ' lead'"},
      {a57, false, "File name too long: '" + a57 + "' and .pgm exceed 60 characters"},
      {std::string(60, 'b'), true,
       "File name too long: '" + std::string(60, 'b') + "' and .pgm exceed 60 characters"},
      {std::string("a\0 b", 4), false, "File name holds a blank: 'a? b'"},
  };
  for (const auto& c : cases) {
    char baseName[kNameLength];
    fill(baseName, c.base);
    vantor::ImageFile file;
    vantor::nameImageFile(baseName, c.cut, file);
    EXPECT_EQ(std::string(file.refusal), c.refusal) << c.base;
    char derived[kNameLength];
    vantor::deriveFileName(baseName, derived);
    EXPECT_EQ(std::string(file.name, kNameLength), std::string(derived, kNameLength));
  }
}

}  // namespace
