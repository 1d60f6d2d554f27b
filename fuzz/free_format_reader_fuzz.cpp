// The free-format reader on arbitrary records: read statements asking for both outcomes, with
// lists of CHARACTER, INTEGER and REAL items, a backspace or a rewind among them, go over a
// scratch file until end of file. No condition may end the run, each statement ends in outcome
// 0, 1 or 2 with the connection no further than the file's end, and as every statement starts
// on a fresh record, the loop must end.
//
// Input: byte 0 gives the number of statements of the program (1 to 4); each statement takes
// one byte: bits 0-1 the kind (items, no items, backspace then items, rewind then items once),
// bits 2-7 three item types of 2 bits (character of 1 or of 60 characters, integer, real).
// Backspaces are made in the first pass over the program only, a rewind once.
// The rest of the input is the file.
//
// Then the file is read again by statements of kRunItems REAL items until its end, once item by
// item and twice with each list as one run through readRealItems, as the raster is read: once
// with the AVX2 forms of the runs (where the processor has them) and once with the SSE2 forms.
// All must store the same bits, end in the same outcome and leave the same position.
//
// Last, the whole file is read by one statement of as many REAL items as it has blank-separated
// words (one fewer or one more where the file's size says so), item by item and through the
// raster's read in two halves with blocks of a few characters.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "textio/failure_report.h"
#include "textio/reading/free_format_reader.h"
#include "textio/reading/halved_read.h"
#include "textio/records/text_unit.h"
#include "textio/vector_support.h"

namespace {

constexpr int32_t kUnit = 27;

std::string scratchFile() {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(base) + "/vantor_reader_fuzz_" + std::to_string(getpid());
}

// One read statement with the items coded in `code`; returns its outcome.
textio::StatementOutcome readStatement(uint8_t code, bool withItems) {
  char shortText[1];
  char longText[60];
  int32_t integer = 0;
  float real = 0;
  textio::beginStatement("vantor16bit", 69, true, true);
  textio::TextUnit* unit = textio::startRead(kUnit);
  if (unit != nullptr) {
    textio::beginFreeFormatRead(*unit);
    for (int item = 0; withItems && item < 3; ++item) {
      switch ((code >> (2 + 2 * item)) & 3) {
        case 0:
          textio::readCharacterItem(shortText, sizeof shortText);
          break;
        case 1:
          textio::readCharacterItem(longText, sizeof longText);
          break;
        case 2:
          textio::readIntegerItem(&integer);
          break;
        default:
          textio::readRealItem(&real);
          break;
      }
    }
    textio::discardRecordRest();
  }
  textio::finishRead(unit, !withItems);
  return textio::endStatement();
}

constexpr int32_t kRunItems = 40;

struct RunStatement {
  float values[kRunItems];
  textio::StatementOutcome outcome;
  int64_t next;
};

void openFile(const std::string& path) {
  textio::beginStatement("vantor16bit", 58, false, false);
  textio::openConnection(kUnit, path.data(), path.size(), textio::OpenStatus::Old);
  textio::endStatement();
}

void closeFile() {
  textio::beginStatement("vantor16bit", 89, false, false);
  textio::closeConnection(kUnit);
  textio::endStatement();
}

enum class Reading { ItemByItem, AsRun, InHalves };

// One statement of `count` REAL items into `values`, read as `reading` says: its outcome, and in
// `next` where the connection stands after it.
textio::StatementOutcome readRealStatement(float* values, int32_t count, Reading reading,
                                           int64_t& next) {
  textio::beginStatement("vantor16bit", 88, true, true);
  textio::TextUnit* unit = textio::startRead(kUnit);
  if (unit != nullptr) {
    textio::beginFreeFormatRead(*unit);
    switch (reading) {
      case Reading::ItemByItem:
        for (int32_t i = 0; i < count; ++i) textio::readRealItem(&values[i]);
        break;
      case Reading::AsRun:
        textio::readRealItems(values, count);
        break;
      case Reading::InHalves:
        textio::readRealItemsInHalves(unit, values, count);
        break;
    }
    textio::discardRecordRest();
  }
  textio::finishRead(unit, false);
  textio::StatementOutcome outcome = textio::endStatement();
  next = textio::findConnection(kUnit)->filePosition;
  return outcome;
}

RunStatement readReals(bool asRun) {
  RunStatement statement;
  std::memset(statement.values, 0x7F, sizeof statement.values);
  statement.outcome = readRealStatement(
      statement.values, kRunItems, asRun ? Reading::AsRun : Reading::ItemByItem, statement.next);
  return statement;
}

// Statements of REAL items over the whole file, item by item, then as runs, compared.
void compareRuns(const std::string& path, size_t records) {
  std::vector<RunStatement> single;
  openFile(path);
  // Each statement starts on a fresh record, so the file ends within records + 1 statements.
  while (single.empty() || single.back().outcome != textio::kOutcomeEndOfFile) {
    if (single.size() > records + 2) abort();
    single.push_back(readReals(false));
  }
  closeFile();
  // The runs' AVX2 forms where the processor has them, then their SSE2 forms.
  for (bool avx2 : {true, false}) {
    textio::allowAvx2(avx2);
    openFile(path);
    for (const RunStatement& expected : single) {
      RunStatement run = readReals(true);
      if (std::memcmp(run.values, expected.values, sizeof run.values) != 0 ||
          run.outcome != expected.outcome || run.next != expected.next) {
        fprintf(stderr, "a run of REAL items differs from the same items one by one\n");
        abort();
      }
    }
    closeFile();
  }
  textio::allowAvx2(true);
}

// The words between blanks, tabs and line ends: the items of a file of plain samples.
int32_t wordsOf(const uint8_t* file, size_t size) {
  int32_t words = 0;
  bool inWord = false;
  for (size_t i = 0; i < size; ++i) {
    bool blank = file[i] == ' ' || file[i] == '\t' || file[i] == '\r' || file[i] == '\n';
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

struct WholeList {
  std::vector<float> values;
  textio::StatementOutcome outcome;
  int64_t next;
};

WholeList readWholeList(const std::string& path, int32_t count, bool inHalves) {
  WholeList list{std::vector<float>(static_cast<size_t>(count), 0.0f), 0, 0};
  openFile(path);
  list.outcome = readRealStatement(list.values.data(), count,
                                   inHalves ? Reading::InHalves : Reading::ItemByItem, list.next);
  closeFile();
  return list;
}

// One statement over the whole file, item by item and in halves, compared.
void compareHalves(const std::string& path, const uint8_t* file, size_t size, size_t block) {
  int32_t count = wordsOf(file, size) + static_cast<int32_t>(size % 3) - 1;
  if (count <= 0) return;
  WholeList single = readWholeList(path, count, false);
  textio::setHalvedReadSizes(0, block);
  textio::allowAvx2(size % 2 == 0);
  WholeList halves = readWholeList(path, count, true);
  textio::allowAvx2(true);
  textio::resetHalvedReadSizes();
  if (halves.values.size() != single.values.size() ||
      std::memcmp(halves.values.data(), single.values.data(), single.values.size() * 4) != 0 ||
      halves.outcome != single.outcome || halves.next != single.next) {
    fprintf(stderr, "the read in two halves differs from the same items one by one\n");
    abort();
  }
}

void positioningStatement(bool rewind) {
  textio::beginStatement("vantor16bit", rewind ? 81 : 76, true, true);
  if (rewind) {
    textio::rewindConnection(kUnit);
  } else {
    textio::backspaceConnection(kUnit);
  }
  textio::endStatement();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t statements = 1 + data[0] % 4;
  if (size < 1 + statements) return 0;
  const uint8_t* program = data + 1;
  const uint8_t* file = program + statements;
  size_t fileSize = size - 1 - statements;

  static const std::string path = scratchFile();
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || write(fd, file, fileSize) != static_cast<ssize_t>(fileSize)) abort();
  close(fd);

  openFile(path);

  // Each read statement starts on a fresh record and positioning is made a bounded number of
  // times, so the statements needed to reach the end are bounded by the records.
  size_t records = 1;
  for (size_t i = 0; i < fileSize; ++i) records += file[i] == '\n';
  size_t limit = 4 * (records + 2) * statements + 8;
  bool rewound = false;
  bool ended = false;
  for (size_t count = 0; !ended; ++count) {
    if (count > limit) {
      fprintf(stderr, "no end of file after %zu statements over %zu records\n", count, records);
      abort();
    }
    uint8_t code = program[count % statements];
    int kind = code & 3;
    if (kind == 2 && count < statements) positioningStatement(false);
    if (kind == 3 && !rewound) {
      positioningStatement(true);
      rewound = true;
    }
    textio::StatementOutcome outcome = readStatement(code, kind != 1);
    if (outcome < 0 || outcome > 2) abort();
    if (textio::findConnection(kUnit)->filePosition > static_cast<int64_t>(fileSize)) abort();
    ended = outcome == textio::kOutcomeEndOfFile;
  }

  closeFile();
  compareRuns(path, records);
  compareHalves(path, file, fileSize, 4 + data[0] / 4);
  return 0;
}
