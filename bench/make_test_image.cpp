// Deterministic test images for the benchmarks: a georeferenced "P2" header and one image row
// per record, with 8-bit, 16-bit or decimal (‹1234.567›) samples from a fixed-seed generator.
//   make_test_image <columns> <rows> <8|16|decimal> [seed]  > image.pgm
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct SplitMix64 {
  uint64_t state;
};

// Each call adds a fixed increment to the state and scrambles the new state with two
// xor-shift-and-multiply rounds and a last xor-shift, so one seed always yields the same sample
// sequence.
uint64_t nextRandom(SplitMix64& generator) {
  uint64_t z = (generator.state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

enum class SampleKind { Bits8, Bits16, Decimal };

bool parseKind(const char* text, SampleKind& kind) {
  if (std::strcmp(text, "8") == 0)
    kind = SampleKind::Bits8;
  else if (std::strcmp(text, "16") == 0)
    kind = SampleKind::Bits16;
  else if (std::strcmp(text, "decimal") == 0)
    kind = SampleKind::Decimal;
  else
    return false;
  return true;
}

void appendSample(std::string& row, SampleKind kind, SplitMix64& generator) {
  char text[32];
  uint64_t r = nextRandom(generator);
  int length = 0;
  switch (kind) {
    case SampleKind::Bits8:
      length = std::snprintf(text, sizeof text, "%u", unsigned(r % 256));
      break;
    case SampleKind::Bits16:
      length = std::snprintf(text, sizeof text, "%u", unsigned(r % 65536));
      break;
    case SampleKind::Decimal:
      // Decimal samples take their integer part from the low bits (0 to 65534) and their three
      // places from the high 32 bits, zero-padded by %03u, so r giving 12 and 7 prints "12.007".
      length = std::snprintf(text, sizeof text, "%u.%03u", unsigned(r % 65535),
                             unsigned((r >> 32) % 1000));
      break;
  }
  // snprintf returns the length without its NUL; the longest sample, such as "65534.999", fits
  // easily in 32 bytes.
  row.append(text, size_t(length));
}

}  // namespace

int main(int argc, char** argv) {
  SampleKind kind;
  if (argc < 4 || !parseKind(argv[3], kind)) {
    std::fprintf(stderr, "usage: make_test_image <columns> <rows> <8|16|decimal> [seed]\n");
    return 2;
  }
  // atol gives 0 for text that is no number, which writes a header with no rows or with empty
  // rows.
  long columns = std::atol(argv[1]);
  long rows = std::atol(argv[2]);
  // Without a fourth argument the seed is fixed, so repeated runs write byte-identical images.
  SplitMix64 generator{argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 20261215u};
  std::printf("P2\n# pixsiz 30.000\n# lat0 52.5\n# lon0 -4.25\n# date 0 30 10 15 12 2026\n");
  // The maximum value is 255 for 8-bit samples and 65535 for both 16-bit and decimal ones.
  std::printf("%ld %ld\n%d\n", columns, rows, kind == SampleKind::Bits8 ? 255 : 65535);
  std::string row;
  for (long r = 0; r < rows; ++r) {
    row.clear();
    for (long s = 0; s < columns; ++s) {
      // A blank goes before every sample but the first, so three columns give "a b c\n".
      if (s) row.push_back(' ');
      appendSample(row, kind, generator);
    }
    row.push_back('\n');
    // The row buffer is cleared but keeps its capacity, so each row costs one fwrite and, after
    // the first, no allocation.
    std::fwrite(row.data(), 1, row.size(), stdout);
  }
  return 0;
}
