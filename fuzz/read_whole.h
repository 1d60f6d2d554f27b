// Reading a scratch file whole, for the fuzz targets that compare what a run left on disk.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace vantor::fuzz {

// The file's bytes, or an empty string when it cannot be opened.
inline std::string readWhole(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char chunk[65536];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
  close(fd);
  return bytes;
}

}  // namespace vantor::fuzz
