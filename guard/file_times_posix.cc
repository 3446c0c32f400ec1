// SPDX-License-Identifier: MIT
// The file's modification and change times, as fstat gives them.
#include <sys/stat.h>

#include "guard_platform.h"

file_times times_of(std::FILE* file) {
  const int fd = fileno(file);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) return {false, 0, 0, 0, 0};
  return {true, status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
}
