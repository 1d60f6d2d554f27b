// The mirrored row statement against the statement it stands for, on arbitrary reals. Rows of
// any length, with records of text between them so that each row meets held output of every
// size, go to two scratch files: once through writeNearestIntegerRecord (rendered in place,
// sixteen samples at a time with AVX2 or eight with SSE2 where it can) and once item by item
// through nearestInteger and writeInteger. The two files must be equal.
//
// Input: the whole input, four bytes to a real, is the pool the rows take their reals from,
// cyclically. A real whose first byte has its top bit clear is a sample of a 16-bit image: the
// next two bytes its integer part, the fourth its fraction in 256ths; any other real is the
// four bytes' bit pattern (NaN, infinities, negatives, huge values). The input, read again from
// its start one byte at a time, also gives the statements: bits 0-1 of a byte choose a text
// record of up to 63 characters (0), a row of up to 255 items (1), a row of up to 2,200 items
// taken from the next byte too (2), or a row too long to be rendered in place (3). The top bit
// of the input's last byte forbids AVX2 for that input, so that on a processor with AVX2 the
// SSE2 form is reached as a whole row's way too, not only for a row's last few items.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/read_whole.h"
#include "textio/failure_report.h"
#include "textio/records/text_unit.h"
#include "textio/rows/rounded_record.h"
#include "textio/vector_support.h"
#include "textio/writing/record_writer.h"

namespace {

constexpr int32_t kInPlaceUnit = 27;
constexpr int32_t kItemUnit = 28;
constexpr size_t kMaxStatements = 24;
constexpr int32_t kRowTooLongForPlace = 5000;

std::string scratchFile(const char* role) {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(base) + "/vantor_row_fuzz_" + role + "_" + std::to_string(getpid());
}

std::vector<float> realPool(const uint8_t* data, size_t size) {
  std::vector<float> pool;
  for (size_t at = 0; at + 4 <= size; at += 4) {
    const uint8_t* b = data + at;
    if ((b[0] & 0x80) == 0) {
      pool.push_back(static_cast<float>(b[1] << 8 | b[2]) + static_cast<float>(b[3]) / 256.0f);
    } else {
      uint32_t bits;
      std::memcpy(&bits, b, sizeof bits);
      float real;
      std::memcpy(&real, &bits, sizeof real);
      pool.push_back(real);
    }
  }
  if (pool.empty()) pool.push_back(0.0f);
  return pool;
}

void openUnit(int32_t unit, const std::string& path) {
  textio::beginStatement("vantor16bit", 98, false, false);
  textio::openConnection(unit, path.c_str(), path.size(), textio::OpenStatus::Unknown);
  textio::endStatement();
}

void closeUnit(int32_t unit) {
  textio::beginStatement("vantor16bit", 112, false, false);
  textio::closeConnection(unit);
  textio::endStatement();
}

void textRecord(int32_t unit, const char* text, size_t length) {
  textio::beginStatement("vantor16bit", 102, false, false);
  textio::beginWrite(unit, nullptr);
  textio::writeCharacter(text, length);
  textio::endWrite();
  textio::endStatement();
}

void rows(const std::vector<float>& reals, int32_t count) {
  textio::beginStatement("vantor16bit", 110, false, false);
  textio::writeNearestIntegerRecord(kInPlaceUnit, reals.data(), count);
  textio::endStatement();

  textio::beginStatement("vantor16bit", 110, false, false);
  textio::beginWrite(kItemUnit, nullptr);
  for (int32_t i = count; i > 0; --i) textio::writeInteger(textio::nearestInteger(reals[i - 1]));
  textio::endWrite();
  textio::endStatement();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string inPlacePath = scratchFile("place");
  static const std::string itemPath = scratchFile("items");
  const std::vector<float> pool = realPool(data, size);
  textio::allowAvx2(size == 0 || (data[size - 1] & 0x80) == 0);
  openUnit(kInPlaceUnit, inPlacePath);
  openUnit(kItemUnit, itemPath);
  static const char kText[] = "0123456789abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
  size_t next = 0;
  for (size_t at = 0; at < size && at < kMaxStatements; ++at) {
    uint8_t code = data[at];
    int32_t count = code >> 2;
    switch (code & 3) {
      case 0:
        textRecord(kInPlaceUnit, kText, static_cast<size_t>(count));
        textRecord(kItemUnit, kText, static_cast<size_t>(count));
        continue;
      case 1:
        count = code;
        break;
      case 2:
        count = (count << 8 | (at + 1 < size ? data[at + 1] : 0)) % 2201;
        break;
      default:
        count = kRowTooLongForPlace;
        break;
    }
    std::vector<float> reals(static_cast<size_t>(count));
    for (float& real : reals) real = pool[next++ % pool.size()];
    rows(reals, count);
  }
  closeUnit(kInPlaceUnit);
  closeUnit(kItemUnit);
  if (vantor::fuzz::readWhole(inPlacePath) != vantor::fuzz::readWhole(itemPath)) abort();
  unlink(inPlacePath.c_str());
  unlink(itemPath.c_str());
  return 0;
}
