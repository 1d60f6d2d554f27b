// The value text's growth by doubling and its release.
#include "textio/reading/value_text.h"

#include <cstdlib>
#include <cstring>

#include "textio/failure_report.h"

namespace textio {

void growValueText(ValueText& text, size_t count) {
  size_t capacity = text.capacity;
  while (capacity - text.length < count) capacity *= 2;
  char* bytes = static_cast<char*>(std::malloc(capacity));
  if (bytes == nullptr) systemFailure("Memory allocation failed");
  std::memcpy(bytes, text.bytes, text.length);
  // The standing buffer lives inside the struct, so only a grown heap buffer is freed.
  if (text.bytes != text.standing) std::free(text.bytes);
  text.bytes = bytes;
  text.capacity = capacity;
}

void releaseValueText(ValueText& text) {
  if (text.bytes != text.standing) std::free(text.bytes);
  // Pointing back at the standing buffer lets the next value start without allocating.
  text.bytes = text.standing;
  text.capacity = kValueTextRoom;
  text.length = 0;
}

}  // namespace textio
