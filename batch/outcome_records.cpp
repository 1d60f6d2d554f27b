// The slots' records of outcomes and their notes of hosts given up.
#include "batch/outcome_records.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "batch/image_run.h"

namespace batch {

namespace {

// The longest record: a kind, two numbers of up to twenty digits, two blanks and a line end.
constexpr size_t kRecordRoom = 1 + 2 * (1 + 20) + 1;

}  // namespace

// Room kept beyond the end of a file: an append there needs no new block.
void keepRoom(int fd, size_t bytes) {
  if (bytes > 0) fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes));
}

bool makeRecords(const std::string& scratch, size_t count) {
  int fd = open((scratch + "/records").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  keepRoom(fd, count * kRecordRoom);
  return close(fd) == 0;
}

int openRecords(const std::string& scratch) {
  return open((scratch + "/records").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}

void appendRecord(std::string& lines, char kind, size_t index, size_t slot) {
  lines += kind;
  lines += ' ' + std::to_string(index) + ' ' + std::to_string(slot) + '\n';
}

void writeRecord(int fd, char kind, size_t index, size_t slot) {
  std::string line;
  appendRecord(line, kind, index, slot);
  writeAll(fd, line.data(), line.size());
}

void parseRecords(const std::string& text, size_t& used, std::vector<OutcomeRecord>& records) {
  for (size_t end; (end = text.find('\n', used)) != std::string::npos; used = end + 1) {
    const char* line = text.c_str() + used;
    char* after = nullptr;
    OutcomeRecord entry;
    entry.kind = line[0];
    entry.index = std::strtoull(line + 1, &after, 10);
    entry.slot = std::strtoull(after, nullptr, 10);
    if (entry.kind == kMirroredRecord || entry.kind == kFailedRecord) records.push_back(entry);
  }
}

std::string lostMark(const std::string& scratch, size_t host) {
  return scratch + "/lost/" + std::to_string(host);
}

void markLost(const std::string& scratch, size_t host, const std::string& reason) {
  mkdir((scratch + "/lost").c_str(), 0777);
  std::string mark = lostMark(scratch, host);
  std::string part = mark + "." + std::to_string(getpid());
  // Made whole beside the mark, then linked: a reader never sees a mark without its reason.
  if (writeFile(part, reason + "\n")) link(part.c_str(), mark.c_str());
  removeQuietly(part);
}

bool isLost(const std::string& scratch, size_t host) {
  return access(lostMark(scratch, host).c_str(), F_OK) == 0;
}

std::string lostReason(const std::string& scratch, size_t host) {
  std::string text = readFile(lostMark(scratch, host));
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace batch
