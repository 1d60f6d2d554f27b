// The checks of a batch's images, in the order the request meets them, each refusal its own
// message and status 64 before OUTDIR is made:
//  1. each image its own output name (a base name of its own, no two images to one output);
//  2. OUTDIR is not the folder of an image its mirror would replace (no --suffix);
//  3. the images that cannot be read as files (named later, counted as failed), and with
//     --resume those done: a mirror, no log of a failure, the image not newer than the mirror
//     (as bash's -nt sees it: modification times to the nanosecond);
//  4. no mirror or log of an image to run lands on an image of the batch: on its name (its
//     folder's links resolved), nor on the file it leads to when it is a link. A mirror is
//     renamed into place, so an output name that is itself a link to an image leaves it whole.
// Paths are resolved as `realpath -m` resolves them, the folder of each image once, so an image
// costs a readlink or two.
#include "batch/image_screen.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "batch/image_run.h"

namespace batch {

namespace {

constexpr int kUsageStatus = 64;
constexpr int kCannotWriteStatus = 73;
constexpr char kHint[] = "Try 'vantor16bit-batch --help'\n";
// The links a resolution follows before it starts to look for loops, as realpath does.
constexpr int kFreeLinks = 20;

// NUL-ended fields from standard input, as they arrive: the script's side of the pipe stays
// open between the two steps.
struct FieldInput {
  std::string buffer;
  size_t from = 0;
};

bool fillInput(FieldInput& input) {
  char chunk[65536];
  for (;;) {
    ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR && stopSignal == 0) continue;
    if (got <= 0) return false;
    input.buffer.append(chunk, static_cast<size_t>(got));
    return true;
  }
}

bool nextField(FieldInput& input, std::string& field) {
  for (;;) {
    size_t end = input.buffer.find('\0', input.from);
    if (end != std::string::npos) {
      field.assign(input.buffer, input.from, end - input.from);
      input.from = end + 1;
      return true;
    }
    input.buffer.erase(0, input.from);
    input.from = 0;
    if (!fillInput(input)) return false;
  }
}

// Reads to the end of the input: the script has read every answer.
void drainInput(FieldInput& input) {
  while (fillInput(input)) input.buffer.clear();
}

void answer(const std::vector<std::string>& fields) {
  std::string text;
  for (const std::string& field : fields) {
    text += field;
    text.push_back('\0');
  }
  writeAll(STDOUT_FILENO, text.data(), text.size());
}

// --- Resolution as `realpath -m` ---------------------------------------------------------
// A resolution under way: the part resolved so far, the links followed, and once there are
// many of those, the (rest of the name, folder) pairs met at a link: one met twice is a loop,
// whose link is then kept as a name.
struct Walk {
  std::string at;
  int links = 0;
  std::set<std::tuple<std::string, dev_t, ino_t>> seen;
};

// Drops the last component of AT, never the root: AT then ends with a slash.
void backUp(std::string& at) {
  if (at.size() <= 1) return;
  at.pop_back();
  while (!at.empty() && at.back() != '/') at.pop_back();
}

// Walks the components of REST from WALK.at; false where realpath would fail.
bool walk(Walk& state, std::string rest) {
  std::string& at = state.at;
  size_t start = 0;
  while (start < rest.size()) {
    while (start < rest.size() && rest[start] == '/') ++start;
    size_t end = start;
    while (end < rest.size() && rest[end] != '/') ++end;
    size_t length = end - start;
    if (length == 0) break;
    if (length == 1 && rest[start] == '.') {
      start = end;
      continue;
    }
    if (length == 2 && rest[start] == '.' && rest[start + 1] == '.') {
      backUp(at);
      start = end;
      continue;
    }
    if (at.back() != '/') at.push_back('/');
    size_t folderEnd = at.size();
    at.append(rest, start, length);
    static std::string target(4096, '\0');  // one buffer for every link read
    ssize_t got;
    for (;;) {
      got = readlink(at.c_str(), target.data(), target.size() - 1);
      if (got < 0 || static_cast<size_t>(got) < target.size() - 1) break;
      target.resize(target.size() * 2);
    }
    if (got < 0) {  // not a link, or missing: kept as it is
      start = end;
      continue;
    }
    if (state.links < kFreeLinks) {
      ++state.links;
    } else {
      struct stat folder;
      std::string parent = at.substr(0, folderEnd);
      if (stat(parent.empty() ? "." : parent.c_str(), &folder) != 0) return false;
      if (!state.seen.emplace(rest.substr(start), folder.st_dev, folder.st_ino).second) {
        start = end;
        continue;
      }
    }
    rest = target.substr(0, static_cast<size_t>(got)) + rest.substr(end);
    start = 0;
    if (got > 0 && target[0] == '/') {
      at = "/";
    } else {
      backUp(at);
    }
  }
  return true;
}

// The state of a fresh resolution of PATH, relative paths from the working directory.
bool startWalk(Walk& state, const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '/') {
    state.at = "/";
    return true;
  }
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) return false;
  state.at = cwd;
  free(cwd);
  return true;
}

// The end of a resolution: no slash at the end but the root's.
std::string finished(const Walk& state) {
  std::string at = state.at;
  if (at.size() > 1 && at.back() == '/') at.pop_back();
  return at;
}

// Folders resolved once each; an image's own path goes on from its folder's walk.
struct FolderWalk {
  bool ok = false;
  Walk walk;
};
using Resolver = std::unordered_map<std::string, FolderWalk>;

const Walk* folderWalk(Resolver& resolver, const std::string& path) {
  auto known = resolver.find(path);
  if (known == resolver.end()) {
    FolderWalk entry;
    entry.ok = startWalk(entry.walk, path) && walk(entry.walk, path);
    known = resolver.emplace(path, std::move(entry)).first;
  }
  return known->second.ok ? &known->second.walk : nullptr;
}

// PATH, a folder, as `realpath -m PATH` prints it; false where it fails.
bool resolveFolder(Resolver& resolver, const std::string& path, std::string& resolved) {
  const Walk* state = folderWalk(resolver, path);
  if (state == nullptr) return false;
  resolved = finished(*state);
  return true;
}

// FOLDER/NAME as `realpath -m` prints it, FOLDER a folder as folderOf gives it.
bool resolvePath(Resolver& resolver, const std::string& folderPath, const std::string& name,
                 std::string& resolved) {
  const Walk* state = folderWalk(resolver, folderPath);
  if (state == nullptr) return false;
  Walk further;
  // Past the free links the walk so far holds pairs a loop is found by: start afresh.
  if (state->links >= kFreeLinks) {
    std::string whole = folderPath == "." ? name : folderPath + name;
    if (!startWalk(further, whole) || !walk(further, whole)) return false;
  } else {
    further.at = state->at;
    further.links = state->links;
    if (!walk(further, name)) return false;
  }
  resolved = finished(further);
  return true;
}

// --- The request's names ------------------------------------------------------------------

// The folder of PATH as the script named it: everything to its last slash, or "." for none.
std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string fileName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool newer(const struct stat& image, const struct stat& mirror) {
  if (image.st_mtim.tv_sec != mirror.st_mtim.tv_sec) {
    return image.st_mtim.tv_sec > mirror.st_mtim.tv_sec;
  }
  return image.st_mtim.tv_nsec > mirror.st_mtim.tv_nsec;
}

struct Screen {
  std::string outdir;
  std::string suffix;
  bool resume = false;
  std::string cwd;
  std::vector<std::string> images;
  std::vector<std::string> outputs;  // base name and suffix of each image
  std::vector<size_t> present;       // regular files
  std::vector<size_t> run;
  std::vector<size_t> skipped;
  std::vector<size_t> unreadable;
  std::string unreadableLines;
  size_t again = 0;
  Resolver resolver;
  std::string refusal;  // the first usage error met
};

// 1: each image its own output; the folders of images named as their outputs into SAME.
bool checkNames(Screen& screen, std::set<std::string>& same) {
  std::unordered_map<std::string, size_t> owner;
  owner.reserve(screen.images.size());
  screen.outputs.reserve(screen.images.size());
  for (size_t index = 0; index < screen.images.size(); ++index) {
    const std::string& path = screen.images[index];
    std::string name = fileName(path);
    std::string base = baseName(path);
    if (base.empty()) {
      screen.refusal = path + " names no image file";
      return false;
    }
    std::string output = base + screen.suffix;
    auto [first, fresh] = owner.emplace(output, index);
    if (!fresh) {
      screen.refusal = path + " and " + screen.images[first->second] +
                       " would both be mirrored to " + screen.outdir + "/" + output + ".pgm";
      return false;
    }
    if (name == output + ".pgm") same.insert(folderOf(path));
    screen.outputs.push_back(std::move(output));
  }
  return true;
}

// 2: OUTDIR is none of those folders.
bool checkOwnFolder(Screen& screen, const std::set<std::string>& same) {
  std::string resolved;
  for (const std::string& folder : same) {
    if (resolveFolder(screen.resolver, folder, resolved) && resolved == screen.outdir) {
      screen.refusal = "OUTDIR is the images' own folder: give --suffix so no image is replaced";
      return false;
    }
  }
  return true;
}

// 3: what runs, what is skipped, what cannot be read.
void sortImages(Screen& screen) {
  struct stat image;
  struct stat mirror;
  struct stat log;
  for (size_t index = 0; index < screen.images.size(); ++index) {
    const std::string& path = screen.images[index];
    if (stat(path.c_str(), &image) != 0) {
      screen.unreadableLines += "vantor16bit-batch: no such image: " + path + "\n";
      screen.unreadable.push_back(index);
      continue;
    }
    if (!S_ISREG(image.st_mode)) {
      screen.unreadableLines += "vantor16bit-batch: not a regular file: " + path + "\n";
      screen.unreadable.push_back(index);
      continue;
    }
    screen.present.push_back(index);
    if (screen.resume) {
      std::string output = screen.outdir + "/" + screen.outputs[index];
      if (stat((output + ".pgm").c_str(), &mirror) == 0 &&
          stat((output + ".log").c_str(), &log) != 0) {
        if (!newer(image, mirror)) {
          screen.skipped.push_back(index);
          continue;
        }
        ++screen.again;
      }
    }
    screen.run.push_back(index);
  }
}

// 4: no output of an image to run on an image of the batch. False with the refusal, or with
// STATUS 1 where a path cannot be resolved.
bool checkOutputs(Screen& screen, int& status) {
  std::unordered_map<std::string, size_t> imageAt;
  imageAt.reserve(2 * screen.present.size());
  std::string resolved;
  for (size_t index : screen.present) {
    const std::string& path = screen.images[index];
    if (!resolveFolder(screen.resolver, folderOf(path), resolved)) {
      screen.refusal = "cannot resolve the folders of the images";
      status = 1;
      return false;
    }
    if (resolved == "/") resolved.clear();
    imageAt[resolved + "/" + fileName(path)] = index;
  }
  for (size_t index : screen.present) {
    const std::string& path = screen.images[index];
    if (!resolvePath(screen.resolver, folderOf(path), fileName(path), resolved)) {
      screen.refusal = "cannot resolve the paths of the images";
      status = 1;
      return false;
    }
    imageAt[resolved] = index;
  }
  for (size_t index : screen.run) {
    std::string output = screen.outdir + "/" + screen.outputs[index];
    for (const char* kind : {"mirror", "log"}) {
      auto found = imageAt.find(output + (kind[0] == 'm' ? ".pgm" : ".log"));
      if (found != imageAt.end()) {
        screen.refusal = std::string("the ") + kind + " of " + screen.images[index] +
                         " would replace the image " + screen.images[found->second];
        status = kUsageStatus;
        return false;
      }
    }
  }
  return true;
}

std::string absolute(const Screen& screen, const std::string& path) {
  return path[0] == '/' ? path : screen.cwd + "/" + path;
}

// The first image that is a regular file, or the last image when none is.
std::string checkImage(const Screen& screen) {
  size_t index = screen.present.empty() ? screen.images.size() - 1 : screen.present.front();
  return absolute(screen, screen.images[index]);
}

bool writeList(const std::string& file, const std::string& text, std::string& why) {
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  bool ok = fd >= 0 && writeAll(fd, text.data(), text.size());
  int error = errno;
  if (fd >= 0 && close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) why = strerror(error);
  return ok;
}

std::string joined(const Screen& screen, const std::vector<size_t>& indices, bool absolutes) {
  std::string text;
  for (size_t index : indices) {
    text += absolutes ? absolute(screen, screen.images[index]) : screen.images[index];
    text.push_back('\0');
  }
  return text;
}

// The folder TEMPLATE names with the three lists in it; false with WHY it cannot be, and
// nothing left.
bool writeLists(const Screen& screen, std::string& folder, std::string& why) {
  std::vector<char> name(folder.begin(), folder.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    why = strerror(errno);
    return false;
  }
  folder = name.data();
  const std::string files[] = {folder + "/list", folder + "/unreadable", folder + "/skipped"};
  bool ok = writeList(files[0], joined(screen, screen.run, true), why) &&
            writeList(files[1], joined(screen, screen.unreadable, false), why) &&
            writeList(files[2], joined(screen, screen.skipped, false), why);
  if (!ok) {
    for (const std::string& file : files) removeQuietly(file);
    rmdir(folder.c_str());
  }
  return ok;
}

// Ends the screen: its input to the end, then STATUS.
int finish(FieldInput& input, int status) {
  drainInput(input);
  return status;
}

}  // namespace

int screenImages(int argc, char** argv) {
  if (argc != 6) {
    say("usage: vantor16bit-batch-worker --screen OUTDIR SUFFIX RESUME CWD");
    return kUsageStatus;
  }
  Screen screen;
  screen.outdir = argv[2];
  screen.suffix = argv[3];
  screen.resume = std::strcmp(argv[4], "1") == 0;
  screen.cwd = argv[5];
  FieldInput input;
  std::string field;
  char* end = nullptr;
  if (!nextField(input, field)) return 1;
  unsigned long long count = std::strtoull(field.c_str(), &end, 10);
  bool counted = !field.empty() && *end == '\0' && count > 0;
  if (counted) screen.images.reserve(count);
  while (counted && screen.images.size() < count && nextField(input, field)) {
    screen.images.push_back(field);
  }
  if (stopSignal != 0) return 128 + stopSignal;  // the batch was stopped: it says so itself
  if (!counted || screen.images.size() != count) {
    say("the image checks got no list of images");
    answer({"1"});
    return finish(input, 1);
  }

  std::set<std::string> same;
  int status = kUsageStatus;
  bool passed = checkNames(screen, same) && checkOwnFolder(screen, same);
  if (passed) {
    sortImages(screen);
    passed = screen.run.empty() || checkOutputs(screen, status);
  }
  if (!passed) {
    say(screen.refusal);
    if (status == kUsageStatus) writeAll(STDERR_FILENO, kHint, sizeof kHint - 1);
    answer({std::to_string(status)});
    return finish(input, status);
  }
  answer(
      {"0", std::to_string(screen.run.size()), std::to_string(screen.again), checkImage(screen)});

  // Once OUTDIR is made: the unreadable images named, then the lists written.
  if (!nextField(input, field)) return 0;  // the script ended before: nothing to write
  writeAll(STDERR_FILENO, screen.unreadableLines.data(), screen.unreadableLines.size());
  std::string why;
  if (!writeLists(screen, field, why)) {
    answer({std::to_string(kCannotWriteStatus), why});
    return finish(input, kCannotWriteStatus);
  }
  answer({"0", field});
  return finish(input, 0);
}

}  // namespace batch
