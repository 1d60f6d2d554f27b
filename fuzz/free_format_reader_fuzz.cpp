// Free-format read statements over arbitrary file contents: the first byte picks the item
// lists, the rest is the file. Every statement asks for both outcomes, so nothing ends the
// run; the sanitizers watch every buffer, and each statement must end in outcome 0, 1 or 2
// with the connection at a record start no later than the file's end.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "textio/failure_report.h"
#include "textio/free_format_reader.h"
#include "textio/text_unit.h"

namespace {

constexpr int32_t kUnit = 27;
constexpr int kStatementsPerInput = 40;

// Item lists as the tool's statements have them, and some it never makes.
constexpr const char* kLists[] = {"", "C15C60R", "III", "RRRRRRRR", "C60", "CIR", "IIIIIIII", "R"};

std::string scratchPath() { return "/tmp/vantor_reader_fuzz_" + std::to_string(getpid()); }

textio::StatementOutcome readStatement(const char* list) {
  char characters[60];
  int32_t integer = 0;
  float real = 0;
  textio::beginStatement("vantor16bit", 69, true, true);
  textio::TextUnit* unit = textio::startRead(kUnit);
  textio::beginFreeFormatRead(*unit);
  bool empty = true;
  for (const char* p = list; *p != 0; ++p) {
    empty = false;
    if (*p == 'C') {
      size_t length = static_cast<size_t>(std::strtoul(p + 1, const_cast<char**>(&p), 10));
      --p;
      textio::readCharacterItem(characters, length);
    } else if (*p == 'I') {
      textio::readIntegerItem(&integer);
    } else {
      textio::readRealItem(&real);
    }
  }
  textio::discardRecordRest();
  textio::finishRead(unit, empty);
  return textio::endStatement();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string path = scratchPath();
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || write(fd, data + 1, size - 1) != static_cast<ssize_t>(size - 1)) abort();
  close(fd);

  textio::beginStatement("vantor16bit", 58, false, false);
  textio::openConnection(kUnit, path.data(), path.size(), textio::OpenStatus::Old);
  textio::endStatement();
  unsigned choice = data[0];
  int endings = 0;
  for (int i = 0; i < kStatementsPerInput && endings < 2; ++i) {
    const char* list = kLists[(choice + static_cast<unsigned>(i) * (choice | 1)) % 8];
    textio::StatementOutcome outcome = readStatement(list);
    if (outcome < 0 || outcome > 2) abort();
    if (textio::findConnection(kUnit)->filePosition > static_cast<int64_t>(size - 1)) abort();
    if (outcome == textio::kOutcomeEndOfFile) ++endings;
  }
  textio::beginStatement("vantor16bit", 89, false, false);
  textio::closeConnection(kUnit);
  textio::endStatement();
  return 0;
}
