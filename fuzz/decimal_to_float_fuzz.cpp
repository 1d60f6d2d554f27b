// Decimal conversion against std::from_chars<float> on texts built from arbitrary bytes: the
// first three bytes give the exponent, the sign and where the point stands, the rest the digits.
// The first four bytes are also taken as the bits of a float, whose free-format text as the
// writer renders it must read back to the same bits: through the reader's grammar for a REAL
// value, through the conversion alone, and through the oracle.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/decimal_strings.h"
#include "tests/split_decimal.h"
#include "textio/decimal/decimal_to_float.h"
#include "textio/reading/numeric_input.h"
#include "textio/writing/shortest_digits.h"

namespace {

void checkRoundTrip(uint32_t bits) {
  float value = std::bit_cast<float>(bits);
  if (value != value || value - value != 0) return;  // NaN and infinities have no digits
  char text[textio::kFreeRealTextCapacity];
  std::string rendered(text, textio::renderFreeReal(value, text));
  uint32_t converted =
      std::bit_cast<uint32_t>(textio::decimalToFloat(textio::splitDecimal(rendered)));
  // The text as the one record of a connection, ended by a blank as a value in a record is.
  unsigned char record[textio::kFreeRealTextCapacity + 1];
  memcpy(record, rendered.data(), rendered.size());
  record[rendered.size()] = ' ';
  textio::TextUnit unit;
  unit.recordBytes = record;
  unit.recordLength = rendered.size() + 1;
  textio::CharacterSource source{&unit};
  textio::ListValue read = textio::readRealValue(source, 1);
  unit.recordBytes = nullptr;
  uint32_t oracle = 0;
  if (read.bits != bits || source.stopped || unit.position != rendered.size() ||
      converted != bits || !textio::oracleBits(rendered, oracle) || oracle != bits) {
    std::fprintf(stderr, "%08x renders as %s, read back as %08x, converted %08x, oracle %08x\n",
                 bits, rendered.c_str(), read.bits, converted, oracle);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 4)
    checkRoundTrip(static_cast<uint32_t>(data[0]) | data[1] << 8 | data[2] << 16 |
                   static_cast<uint32_t>(data[3]) << 24);
  if (size < 3) return 0;
  int exponent = static_cast<int16_t>(data[0] | data[1] << 8) % 400;
  bool negative = (data[2] & 0x80) != 0;
  size_t digitCount = size - 3;
  size_t point = digitCount == 0 ? 0 : (data[2] & 0x7F) % (digitCount + 1);
  std::string text = negative ? "-" : "";
  for (size_t i = 0; i < digitCount; ++i) {
    if (i == point) text += '.';
    text += static_cast<char>('0' + data[3 + i] % 10);
  }
  if (digitCount == 0) text += '0';
  text += 'e' + std::to_string(exponent);

  uint32_t expected = 0;
  if (!textio::oracleBits(text, expected)) return 0;
  uint32_t actual = std::bit_cast<uint32_t>(textio::decimalToFloat(textio::splitDecimal(text)));
  if (actual != expected) {
    std::fprintf(stderr, "%s gives %08x, expected %08x\n", text.c_str(), actual, expected);
    std::abort();
  }
  return 0;
}
