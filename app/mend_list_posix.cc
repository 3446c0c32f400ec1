// SPDX-License-Identifier: MIT
// The list to mend on Linux: names go into it as the bytes they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app_platform.h"
#include "check_options.h"
#include "mend_list.h"
#include "open_file.h"

std::FILE* open_list_unemptied(const check_options& options, char* const /*argv*/[]) {
  const int fd = open(options.list, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return nullptr;
  std::FILE* const file = fdopen(fd, "wb");
  if (file == nullptr) close(fd);
  return file;
}

std::FILE* open_list_to_read(const check_options& options, char* const /*argv*/[]) {
  return open_file_to_read(options.list_index, options.list);
}

bool cut_list(std::FILE* file, std::uint64_t size) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return false;
  // A pipe (--list=>(...)) or a device has nothing to cut.
  return !S_ISREG(status.st_mode) || ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

std::string listed_argument(int /*index*/, const char* name) { return name; }
