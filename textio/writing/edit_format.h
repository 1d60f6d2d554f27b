// Edit formats: the parenthesised descriptor lists of write statements, such as "(A,F8.3)" or
// "(A,I2,1x,I2)", parsed into field descriptors. Letters count in either case; blanks and tabs
// between the characters are ignored. Supported: A without a width, Iw, Fw.d, nX (bare X is 1X).
#pragma once

#include <cstdint>

namespace textio {

enum class DescriptorKind : uint8_t { A, I, F, X };

struct FieldDescriptor {
  DescriptorKind kind = DescriptorKind::A;
  int32_t w = 0;  // field width of I and F
  int32_t d = 0;  // digits after the point, F
  int32_t n = 1;  // columns moved, X
};

// The date line, the longest format the tool writes, has 12 descriptors.
inline constexpr int kMaxFieldDescriptors = 32;

struct EditFormat {
  FieldDescriptor descriptor[kMaxFieldDescriptors];
  int count = 0;
};

inline bool isDataDescriptor(const FieldDescriptor& descriptor) {
  return descriptor.kind != DescriptorKind::X;
}

// False when the text is not such a list (other descriptors, widths on A, Iw.m, repeat counts,
// groups, more than kMaxFieldDescriptors descriptors, numbers above the record length limit).
bool parseEditFormat(const char* text, EditFormat& format);

}  // namespace textio
