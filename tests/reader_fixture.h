// Drives free-format read statements on connection 27 over a scratch file, exactly as the tool
// does, and shows what they stored in a compact text.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "textio/failure_report.h"
#include "textio/reading/free_format_reader.h"
#include "textio/records/text_unit.h"

namespace readertest {

inline constexpr int32_t kUnit = 27;
inline constexpr int32_t kIntegerUntouched = -99;
inline constexpr float kRealUntouched = -99.0f;
inline constexpr char kCharacterUntouched = '?';

// One item of a read statement's list: 'C' (CHARACTER of `length`), 'I' or 'R'.
struct Item {
  char type;
  size_t length = 15;
  std::string characters;
  int32_t integer = kIntegerUntouched;
  float real = kRealUntouched;
};

// "CIR", with an optional length after a C: "C60IR".
inline std::vector<Item> itemsOf(const char* list) {
  std::vector<Item> items;
  for (const char* p = list; *p != 0; ++p) {
    Item item;
    item.type = *p;
    if (*p == 'C' && isdigit(static_cast<unsigned char>(p[1]))) {
      item.length = std::strtoul(p + 1, const_cast<char**>(&p), 10);
      --p;
    }
    item.characters.assign(item.length, kCharacterUntouched);
    items.push_back(item);
  }
  return items;
}

inline std::string showReal(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char text[40];
  if (std::isnan(value)) {
    std::snprintf(text, sizeof text, "nan:%08X", bits);
  } else {
    std::snprintf(text, sizeof text, "%.9g", value);
  }
  return text;
}

// Items separated by blanks: integers and reals as numbers, characters between brackets less
// their trailing blanks; an untouched item shows as "-".
inline std::string show(const std::vector<Item>& items) {
  std::string shown;
  for (const Item& item : items) {
    if (!shown.empty()) shown += ' ';
    switch (item.type) {
      case 'C': {
        if (item.characters == std::string(item.length, kCharacterUntouched)) {
          shown += '-';
          break;
        }
        size_t end = item.characters.find_last_not_of(' ');
        shown += '[' + item.characters.substr(0, end == std::string::npos ? 0 : end + 1) + ']';
        break;
      }
      case 'I':
        shown += item.integer == kIntegerUntouched ? "-" : std::to_string(item.integer);
        break;
      default:
        shown += std::memcmp(&item.real, &kRealUntouched, 4) == 0 ? "-" : showReal(item.real);
    }
  }
  return shown;
}

// The whole read statement of the tool: frame, start, items, discard, finish. With `realRuns`,
// each run of consecutive REAL items is read through one readRealItems call, as the raster is.
inline textio::StatementOutcome readStatement(std::vector<Item>& items, bool wantsOutcomes,
                                              bool realRuns = false) {
  textio::beginStatement("vantor16bit", 69, wantsOutcomes, wantsOutcomes);
  textio::TextUnit* unit = textio::startRead(kUnit);
  textio::beginFreeFormatRead(*unit);
  for (size_t i = 0; i < items.size(); ++i) {
    Item& item = items[i];
    switch (item.type) {
      case 'C':
        textio::readCharacterItem(item.characters.data(), item.length);
        break;
      case 'I':
        textio::readIntegerItem(&item.integer);
        break;
      default:
        if (realRuns) {
          size_t end = i;
          while (end < items.size() && items[end].type == 'R') ++end;
          // The run's items stand one after the other, as the grid's do.
          std::vector<float> run;
          for (size_t k = i; k < end; ++k) run.push_back(items[k].real);
          textio::readRealItems(run.data(), static_cast<int32_t>(run.size()));
          for (size_t k = i; k < end; ++k) items[k].real = run[k - i];
          i = end - 1;
        } else {
          textio::readRealItem(&item.real);
        }
    }
  }
  textio::discardRecordRest();
  textio::finishRead(unit, items.empty());
  return textio::endStatement();
}

// A statement whose value breaks a rule: the input record, the items (as for itemsOf) and the
// text of its condition.
struct Failure {
  const char* input;
  const char* items;
  const char* message;
};

inline void PrintTo(const Failure& c, std::ostream* os) {
  *os << '"' << c.input << "\" into " << c.items;
}

struct Statement {
  textio::StatementOutcome outcome;
  std::string values;
};

// A scratch file on connection 27 for each test.
class ReaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    textio::beginStatement("vantor16bit", 89, false, false);
    textio::closeConnection(kUnit);
    textio::endStatement();
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
  }

  // Writes the file and connects 27 to it; again in the same test, it starts afresh.
  void open(const std::string& bytes) {
    if (directory_.empty()) {
      char pattern[] = "/tmp/vantor_reader_XXXXXX";
      directory_ = mkdtemp(pattern);
      path_ = directory_ + "/input.pgm";
    }
    textio::beginStatement("vantor16bit", 89, false, false);
    textio::closeConnection(kUnit);
    textio::endStatement();
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
    textio::beginStatement("vantor16bit", 58, false, false);
    textio::openConnection(kUnit, path_.data(), path_.size(), textio::OpenStatus::Old);
    textio::endStatement();
  }

  // Reads `list` (see itemsOf) asking for both outcomes.
  Statement read(const char* list) {
    std::vector<Item> items = itemsOf(list);
    textio::StatementOutcome outcome = readStatement(items, true);
    return {outcome, show(items)};
  }

  // Reads `list` asking for no outcome: a condition ends the process.
  std::string readOrFail(const char* list, bool realRuns = false) {
    std::vector<Item> items = itemsOf(list);
    readStatement(items, false, realRuns);
    return show(items);
  }

  // As read, with each run of REAL items read through one readRealItems call.
  Statement readInRuns(const char* list) {
    std::vector<Item> items = itemsOf(list);
    textio::StatementOutcome outcome = readStatement(items, true, true);
    return {outcome, show(items)};
  }

  // Where the next statement begins: the offset just after the records loaded so far.
  int64_t nextRecordOffset() { return textio::findConnection(kUnit)->filePosition; }

  std::string directory_;
  std::string path_;
};

}  // namespace readertest
