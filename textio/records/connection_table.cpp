// The connection table: the preconnected standard streams, opening a file by name, finding a
// connection by number, and closing one connection or all of them.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "textio/failure_report.h"
#include "textio/records/process_setup.h"
#include "textio/records/text_unit.h"
#include "textio/records/unit_buffers.h"

namespace textio {

namespace {

// A longer path is taken as a name that does not exist, as is one holding a NUL byte.
constexpr size_t kPathLimit = 4095;
constexpr mode_t kCreationMode = 0666;  // less the umask

struct ConnectionTable {
  TextUnit** units = nullptr;
  size_t count = 0;
  size_t capacity = 0;
  bool started = false;
};

ConnectionTable table;

TextUnit* newUnit(int32_t number, int fd) {
  TextUnit* unit = new (std::nothrow) TextUnit;
  if (unit == nullptr) systemFailure(kMemoryAllocationFailed);
  unit->number = number;
  unit->fd = fd;
  unit->unbuffered = isatty(fd) == 1;
  return unit;
}

void enterUnit(TextUnit* unit) {
  if (table.count == table.capacity) {
    size_t capacity = table.capacity == 0 ? 8 : table.capacity * 2;
    void* grown = realloc(table.units, capacity * sizeof(TextUnit*));
    if (grown == nullptr) systemFailure(kMemoryAllocationFailed);
    table.units = static_cast<TextUnit**>(grown);
    table.capacity = capacity;
  }
  table.units[table.count++] = unit;
}

void preconnect(int32_t number, int fd, EndState endState) {
  TextUnit* unit = newUnit(number, fd);
  unit->preconnected = true;
  unit->endState = endState;
  enterUnit(unit);
}

// The standard streams are connected before the first statement looks for a connection.
void startTable() {
  if (table.started) return;
  table.started = true;
  prepareProcess();
  preconnect(kInputUnit, 0, EndState::NotAtEnd);
  preconnect(kConsoleUnit, 1, EndState::AtEnd);
  preconnect(kErrorUnit, 2, EndState::AtEnd);
}

size_t indexOf(int32_t number) {
  startTable();
  for (size_t i = 0; i < table.count; ++i) {
    if (table.units[i]->number == number) return i;
  }
  return table.count;
}

// Writes out held output, closes the descriptor (never one of the standard three) and frees
// everything of the connection. False when held output or the close failed.
bool releaseUnit(TextUnit* unit) {
  bool complete = writeOutHeld(*unit);
  if (unit->fd > 2 && close(unit->fd) != 0) complete = false;
  free(unit->record);
  free(unit->block);
  free(unit->outputArea);
  free(unit->readAhead);
  delete unit;
  return complete;
}

bool closeAt(size_t index) {
  TextUnit* unit = table.units[index];
  table.units[index] = table.units[--table.count];
  return releaseUnit(unit);
}

// Whether the file behind `path` (already stat'ed) is the file behind an open connection.
// Terminals may be shared.
bool alreadyConnected(const struct stat& file) {
  if (S_ISCHR(file.st_mode)) return false;
  for (size_t i = 0; i < table.count; ++i) {
    struct stat other;
    if (fstat(table.units[i]->fd, &other) == 0 && other.st_dev == file.st_dev &&
        other.st_ino == file.st_ino) {
      return true;
    }
  }
  return false;
}

// Read-write, read or write from the access rights on the file, or on its directory when it
// does not exist yet. With neither right, read-write lets the open itself report the failure.
Direction chooseDirection(const char* path, bool exists) {
  char directory[kPathLimit + 1];
  const char* probe = path;
  if (!exists) {
    const char* slash = strrchr(path, '/');
    if (slash == nullptr) {
      probe = ".";
    } else {
      size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
      memcpy(directory, path, length);
      directory[length] = '\0';
      probe = directory;
    }
  }
  bool readable = access(probe, R_OK) == 0;
  bool writable = access(probe, W_OK) == 0;
  if (readable && !writable) return Direction::Read;
  if (writable && !readable) return Direction::Write;
  return Direction::ReadWrite;
}

int openFlags(Direction direction) {
  switch (direction) {
    case Direction::Read:
      return O_RDONLY;
    case Direction::Write:
      return O_WRONLY;
    case Direction::ReadWrite:
      break;
  }
  return O_RDWR;
}

// A named file never sits on descriptors 0 to 2, even when a standard stream was closed.
int moveAboveStandardStreams(int fd) {
  if (fd > 2) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int saved = errno;
  close(fd);
  errno = saved;
  return moved;
}

}  // namespace

TextUnit* findConnection(int32_t number) {
  size_t index = indexOf(number);
  return index < table.count ? table.units[index] : nullptr;
}

TextUnit* findStatementConnection(int32_t number) {
  TextUnit* unit = findConnection(number);
  if (unit == nullptr) {
    raiseCondition(ConditionKind::UnattachedUnit);
    return nullptr;
  }
  recordConnection(*unit);
  return unit;
}

void openConnection(int32_t number, const char* fileName, size_t fileNameLength,
                    OpenStatus status) {
  size_t index = indexOf(number);
  if (index < table.count) closeAt(index);

  size_t pathLength = fileNameLength;
  while (pathLength > 0 && fileName[pathLength - 1] == ' ') --pathLength;
  // A NUL byte would end the path early and name another file: no file has such a name.
  if (pathLength > kPathLimit || memchr(fileName, '\0', pathLength) != nullptr) {
    errno = ENOENT;
    raiseCondition(ConditionKind::OperatingSystem);
    return;
  }
  char path[kPathLimit + 1];
  memcpy(path, fileName, pathLength);
  path[pathLength] = '\0';

  struct stat file;
  bool exists = stat(path, &file) == 0;
  if (!exists && status == OpenStatus::Old) {
    raiseCondition(ConditionKind::OperatingSystem);
    return;
  }
  if (exists && alreadyConnected(file)) {
    raiseCondition(ConditionKind::AlreadyConnected);
    return;
  }
  Direction direction = chooseDirection(path, exists);
  int fd = open(path, openFlags(direction) | O_CREAT | O_CLOEXEC, kCreationMode);
  if (fd >= 0) fd = moveAboveStandardStreams(fd);
  if (fd < 0) {
    raiseCondition(ConditionKind::OperatingSystem);
    return;
  }

  TextUnit* unit = newUnit(number, fd);
  unit->fileName.assign(fileName, fileNameLength);
  unit->direction = direction;
  unit->cutPending = true;
  enterUnit(unit);
}

void closeConnection(int32_t number) {
  size_t index = indexOf(number);
  // Held output that cannot be written out at the close (a disk that fills with the last
  // block) is data lost from the file: the close statement reports it rather than let the run
  // end as if the file were whole.
  if (index < table.count && !closeAt(index)) raiseCondition(ConditionKind::OperatingSystem);
}

void closeAllConnections() {
  // A report prints the error number the failure left; closing must not change it.
  int saved = errno;
  bool complete = true;
  while (table.count > 0) complete = closeAt(table.count - 1) && complete;
  // The table is as before the first statement: a later statement would find the standard
  // streams connected afresh.
  table.started = false;
  if (complete) errno = saved;
}

}  // namespace textio
