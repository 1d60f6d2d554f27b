// How every run of the tool must end, whatever bytes it was given: the exit status, the shape of
// a failure report on standard error and the console lines; shared by the fault sweeps and the
// whole-run fuzz targets.
#pragma once

#include <string.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "tool/statements.h"

namespace vantor {

inline constexpr std::string_view kReadingLine = " Reading data...\n";
inline constexpr std::string_view kWritingLineStart = " Writing output image ";

// True once statement 99 wrote its console line, so statement 98 opened the output file.
inline bool reachedOutputImage(std::string_view out) {
  return out.substr(0, kReadingLine.size()) == kReadingLine &&
         out.substr(kReadingLine.size(), kWritingLineStart.size()) == kWritingLineStart;
}

namespace ending {

inline bool takePrefix(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

inline bool takeNumber(std::string_view& text, int64_t& number) {
  size_t count = 0;
  number = 0;
  while (count < text.size() && count < 11 && text[count] >= '0' && text[count] <= '9') {
    number = number * 10 + (text[count++] - '0');
  }
  text.remove_prefix(count);
  return count > 0;
}

inline bool takeSignedNumber(std::string_view& text, int64_t& number) {
  bool negative = takePrefix(text, "-");
  if (!takeNumber(text, number)) return false;
  if (negative) number = -number;
  return true;
}

// Which forms of the location line each statement can have: the reads and writes name their
// connection, the opens, closes and the rewind never do.
enum class Form { None, Bare, ParameterFile, Image, Console };

inline Form formOfStatement(int64_t number) {
  switch (static_cast<Statement>(number)) {
    case Statement::OpenParameterFile:
    case Statement::CloseParameterFile:
    case Statement::OpenInput:
    case Statement::RewindInput:
    case Statement::CloseInput:
    case Statement::OpenOutput:
    case Statement::CloseOutput:
      return Form::Bare;
    case Statement::ReadInputName:
    case Statement::ReadOutputName:
      return Form::ParameterFile;
    case Statement::PassMagic:
    case Statement::ScanHeaderRecord:
    case Statement::BackspaceToDate:
    case Statement::RereadDate:
    case Statement::PassMagicAgain:
    case Statement::PassComment:
    case Statement::ReadDimensions:
    case Statement::ReadSamples:
    case Statement::WriteMagic:
    case Statement::WriteRms:
    case Statement::WriteDate:
    case Statement::WritePixsiz:
    case Statement::WriteLat0:
    case Statement::WriteLon0:
    case Statement::WriteDimensions:
    case Statement::WriteMaxval:
    case Statement::WriteRow:
      return Form::Image;
    case Statement::AnnounceReading:
    case Statement::AnnounceWriting:
      return Form::Console;
    default:
      return Form::None;
  }
}

// A location line without its line feed; empty result when well formed.
inline std::string checkLocationLine(std::string_view line) {
  std::string whole(line);
  int64_t statement = 0;
  if (!takePrefix(line, "At line ") || !takeNumber(line, statement) ||
      !takePrefix(line, " of file vantor16bit")) {
    return "malformed location line: " + whole;
  }
  Form form = formOfStatement(statement);
  if (form == Form::None) return "no such statement: " + whole;
  if (line.empty()) return form == Form::Bare ? "" : "bare form for a transfer: " + whole;
  int64_t unit = 0;
  if (!takePrefix(line, " (Unit ") || !takeNumber(line, unit)) return "malformed unit: " + whole;
  if (form == Form::Console) return unit == 6 && line == ")" ? "" : "bad console form: " + whole;
  if (form == Form::ParameterFile) {
    return unit == connectionNumber(Connection::ParameterFile) && line == " \"vantor.par\")"
               ? ""
               : "bad parameter form: " + whole;
  }
  constexpr size_t kNamed = 2 + 60 + 2;  // blank, quote, the padded name, quote, parenthesis
  if (form == Form::Image && unit == connectionNumber(Connection::Image) && line.size() == kNamed &&
      takePrefix(line, " \"") && line.substr(60) == "\")") {
    return "";
  }
  return "bad image form: " + whole;
}

// The texts a run-time failure of the tool can carry.
inline bool isKnownMessage(std::string_view text) {
  static constexpr std::string_view kFixed[] = {
      "End of file",
      "Read past ENDFILE record",
      "Reading more data than the record size (RECL)",
      "Cannot write to file opened for READ",
      "Cannot read from file opened for WRITE",
      "File already opened in another unit",
  };
  for (std::string_view fixed : kFixed) {
    if (text == fixed) return true;
  }
  static constexpr std::string_view kWithItem[][2] = {
      {"Bad integer for item ", " in list input"},
      {"Integer overflow while reading item ", ""},
      {"Bad real number in item ", " of list input"},
      {"Bad infinity in item ", " of list input"},
      {"Bad not-a-number in item ", " of list input"},
      {"Zero repeat count in item ", " of list input"},
      {"Repeat count overflow in item ", " of list input"},
  };
  for (const auto& pattern : kWithItem) {
    std::string_view rest = text;
    int64_t item = 0;
    if (takePrefix(rest, pattern[0]) && takeNumber(rest, item) && item >= 1 && rest == pattern[1]) {
      return true;
    }
  }
  // An image larger than the grid, or with a negative side, is refused before any sample is
  // stored.
  std::string_view rest = text;
  int64_t columns = 0;
  int64_t rows = 0;
  if (takePrefix(rest, "Image of ") && takeSignedNumber(rest, columns) &&
      takePrefix(rest, " columns and ") && takeSignedNumber(rest, rows)) {
    if (columns < 0 || rows < 0) return rest == " rows has a negative dimension";
    return rest == " rows does not fit the 2200 x 2200 grid";
  }
  rest = text;
  if (takePrefix(rest, "Read type ")) return rest.find(" where ") != std::string_view::npos;
  // A base name whose file name would not be the name as written, refused at its open.
  if (text == "File name is empty") return true;
  rest = text;
  if (takePrefix(rest, "File name holds a blank: '")) return rest.size() > 1 && rest.back() == '\'';
  rest = text;
  if (takePrefix(rest, "File name too long: '")) {
    constexpr std::string_view kTail = "' and .pgm exceed 60 characters";
    return rest.size() > kTail.size() && rest.substr(rest.size() - kTail.size()) == kTail;
  }
  // An input of another Netpbm format, or with values after P2 on its first record, refused at
  // that record with the command line that converts it.
  static constexpr std::string_view kKeepLines = "; man vantor16bit shows how to keep its # lines";
  static constexpr std::string_view kFirstRecordRefusals[] = {
      " is a plain bitmap (P1): convert it with pgmtopgm < ",
      " is a plain pixmap (P3): convert it with ppmtopgm ",
      " is a binary bitmap (P4): convert it with pgmtopgm < ",
      " is a binary graymap (P5): convert it with pnmtoplainpnm ",
      " is a binary pixmap (P6): convert it with ppmtopgm ",
      " is a PAM image (P7): convert it with pamtopnm ",
      " has values after P2 on its first line: put P2 on a line of its own, as pnmtoplainpnm ",
  };
  if (text.size() > kKeepLines.size() &&
      text.substr(text.size() - kKeepLines.size()) == kKeepLines) {
    for (std::string_view middle : kFirstRecordRefusals) {
      if (text.find(middle) != std::string_view::npos) return true;
    }
  }
  for (int error = 1; error < 134; ++error) {
    if (text == strerror(error)) return true;
  }
  return false;
}

}  // namespace ending

// Empty when a run that ended with `status`, printing `out` and `err`, ended as every run must:
// status 0 with the two console lines and nothing on standard error, or status 2 with the
// console lines written so far and a well-formed run-time failure report.
inline std::string checkRunEnding(int status, const std::string& out, const std::string& err) {
  if (status == 0) {
    if (!err.empty()) return "status 0 with a report: " + err;
    if (!reachedOutputImage(out) || out.back() != '\n' ||
        out.find('\n', kReadingLine.size()) != out.size() - 1) {
      return "status 0 without the two console lines: " + out;
    }
    return "";
  }
  if (status != 2) return "exit status " + std::to_string(status) + "; stderr: " + err;
  if (!out.empty() && out != kReadingLine && !reachedOutputImage(out)) {
    return "unexpected console output: " + out;
  }
  if (err.empty() || err.back() != '\n') return "report not ended by a line feed: " + err;
  std::string_view rest(err);
  size_t firstEnd = rest.find('\n');
  if (rest.substr(0, firstEnd) != "No traceback is available.") {
    std::string problem = ending::checkLocationLine(rest.substr(0, firstEnd));
    if (!problem.empty()) return problem;
    rest.remove_prefix(firstEnd + 1);
  }
  if (!ending::takePrefix(rest, "No traceback is available.\n")) return "no traceback line: " + err;
  if (!ending::takePrefix(rest, "Runtime error: ")) return "no run-time class line: " + err;
  rest.remove_suffix(1);
  if (rest.find('\n') != std::string_view::npos) return "more than one class line: " + err;
  if (!ending::isKnownMessage(rest)) return "unknown message: " + err;
  return "";
}

}  // namespace vantor
