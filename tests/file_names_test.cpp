// Image file names derived from base names: cut at the first blank, ".pgm" appended, fitted
// into 60 characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tool/mirror_tool.h"

namespace {

using vantor::kNameLength;

std::string derive(const std::string& base) {
  char baseName[kNameLength];
  std::memset(baseName, ' ', kNameLength);
  std::memcpy(baseName, base.data(), std::min(base.size(), kNameLength));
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

}  // namespace
