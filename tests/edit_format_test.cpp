// Edit format texts: the tool's four formats, either case, blanks and tabs, and what is refused.
#include "textio/writing/edit_format.h"

#include <gtest/gtest.h>

#include <string>

namespace textio {
namespace {

// Descriptors written back compactly: A, I2, F8.3, 1X.
std::string describe(const EditFormat& format) {
  std::string text;
  // Only the first count descriptors are read, and a comma goes before each but the first, so "()"
  // with no descriptors describes as the empty string.
  for (int i = 0; i < format.count; ++i) {
    const FieldDescriptor& d = format.descriptor[i];
    if (!text.empty()) text += ',';
    switch (d.kind) {
      case DescriptorKind::A:
        text += 'A';
        break;
      case DescriptorKind::I:
        text += 'I';
        text += std::to_string(d.w);
        break;
      case DescriptorKind::F:
        text += 'F';
        text += std::to_string(d.w);
        text += '.';
        text += std::to_string(d.d);
        break;
      case DescriptorKind::X:
        // The X count is written before its letter, so a bare x read as one space shows as 1X.
        text += std::to_string(d.n);
        text += 'X';
        break;
    }
  }
  return text;
}

struct FormatCase {
  const char* text;
  const char* parsed;  // nullptr: refused
};

TEST(EditFormat, Accepted) {
  // Lowercase letters, blanks and tabs inside a descriptor, and blanks around the parentheses, are
  // all accepted; the expected text is the compact spelling.
  const FormatCase cases[] = {
      {"(A)", "A"},
      {"(A,f10.3)", "A,F10.3"},
      {"(A,F8.3)", "A,F8.3"},
      {"(A,I2,1x,I2,1x,I2,1x,I2,1x,I2,1x,I4)", "A,I2,1X,I2,1X,I2,1X,I2,1X,I2,1X,I4"},
      {"( a , i 2 ,\t1 X, F 8 . 3 )", "A,I2,1X,F8.3"},
      {"(x,A,3X)", "1X,A,3X"},
      {"(F5.0)", "F5.0"},
      {"()", ""},
      {" (A) ", "A"},
  };
  for (const FormatCase& c : cases) {
    EditFormat format;
    ASSERT_TRUE(parseEditFormat(c.text, format)) << c.text;
    EXPECT_EQ(describe(format), c.parsed) << c.text;
  }
}

TEST(EditFormat, Refused) {
  // Among the refusals: a missing parenthesis, an empty item after a comma, a width on A, zero or
  // missing widths, decimals on I, F without decimals, a repeat count, 0X, an unknown letter,
  // nesting, text after the close, a ten-digit width and a long list of A.
  const char* cases[] = {
      "A",
      "(A",
      "(A,)",
      "(A5)",
      "(I0)",
      "(I)",
      "(I4.2)",
      "(F8)",
      "(F8.)",
      "(F0.3)",
      "(2I4)",
      "(0X)",
      "(E10.3)",
      "((A))",
      "(A)x",
      "",
      "(I9999999999)",
      "(A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A,A)",
  };
  for (const char* text : cases) {
    EditFormat format;
    EXPECT_FALSE(parseEditFormat(text, format)) << text;
  }
}

}  // namespace
}  // namespace textio
