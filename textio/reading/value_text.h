// The value text of a read statement: the characters collected for the value being read, in a
// standing buffer of 300 characters that doubles when full and is released once used.
#pragma once

#include <cstddef>
#include <cstring>

namespace textio {

inline constexpr size_t kValueTextRoom = 300;

struct ValueText {
  char* bytes = standing;
  size_t length = 0;
  size_t capacity = kValueTextRoom;
  char standing[kValueTextRoom];
};

// Makes room for `count` more characters; ends the run when memory cannot be had.
void growValueText(ValueText& text, size_t count);

inline void appendToValueText(ValueText& text, const char* characters, size_t count) {
  if (text.capacity - text.length < count) growValueText(text, count);
  std::memcpy(text.bytes + text.length, characters, count);
  text.length += count;
}
inline void appendToValueText(ValueText& text, char c) {
  if (text.length == text.capacity) growValueText(text, 1);
  text.bytes[text.length++] = c;
}

// Empties the text and gives back a grown buffer.
void releaseValueText(ValueText& text);

}  // namespace textio
