// Parsing of edit format texts into field descriptors, once per write statement.
#include "textio/writing/edit_format.h"

namespace textio {
namespace {

// No width or count can usefully exceed the length of a record.
constexpr int64_t kMaxFormatNumber = 1'000'000'000;

struct FormatCursor {
  const char* at;

  // The next character that is not a blank or a tab, without taking it; 0 at the end.
  char peek() {
    while (*at == ' ' || *at == '\t') ++at;
    return *at;
  }
  bool take(char wanted) {
    if (peek() != wanted) return false;
    ++at;
    return true;
  }
  // An unsigned number, or -1 when there is none (or it is too large).
  int64_t number() {
    if (peek() < '0' || peek() > '9') return -1;
    int64_t value = 0;
    while (peek() >= '0' && peek() <= '9') {
      value = value * 10 + (*at++ - '0');
      if (value > kMaxFormatNumber) return -1;
    }
    return value;
  }
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool parseDescriptor(FormatCursor& cursor, FieldDescriptor& descriptor) {
  int64_t count = cursor.number();
  char letter = upper(cursor.peek());
  if (letter == 0) return false;
  ++cursor.at;
  char next = cursor.peek();
  switch (letter) {
    case 'X':
      if (count == 0) return false;
      descriptor = {DescriptorKind::X, 0, 0, count < 0 ? 1 : static_cast<int32_t>(count)};
      return true;
    case 'A':
      if (count >= 0 || (next >= '0' && next <= '9')) return false;
      descriptor = {DescriptorKind::A, 0, 0, 1};
      return true;
    case 'I': {
      int64_t w = cursor.number();
      if (count >= 0 || w <= 0 || cursor.peek() == '.') return false;
      descriptor = {DescriptorKind::I, static_cast<int32_t>(w), 0, 1};
      return true;
    }
    case 'F': {
      int64_t w = cursor.number();
      if (count >= 0 || w <= 0 || !cursor.take('.')) return false;
      int64_t d = cursor.number();
      if (d < 0) return false;
      descriptor = {DescriptorKind::F, static_cast<int32_t>(w), static_cast<int32_t>(d), 1};
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool parseEditFormat(const char* text, EditFormat& format) {
  format.count = 0;
  FormatCursor cursor{text};
  if (!cursor.take('(')) return false;
  if (!cursor.take(')')) {
    do {
      if (format.count == kMaxFieldDescriptors) return false;
      if (!parseDescriptor(cursor, format.descriptor[format.count++])) return false;
    } while (cursor.take(','));
    if (!cursor.take(')')) return false;
  }
  return cursor.peek() == 0;
}

}  // namespace textio
