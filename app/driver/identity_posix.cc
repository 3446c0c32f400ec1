// SPDX-License-Identifier: MIT
// Which file it is, on Linux: the device and the inode that stat gives, for
// a name, a stream and a descriptor alike.
#include <sys/stat.h>

#include "identity.h"

namespace {

file_identity from(const struct stat& status) {
  return {true, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

file_identity identity_of(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return {false, 0, 0};
  return from(status);
}

file_identity identity_of(const char* name) {
  struct stat status {};
  if (stat(name, &status) != 0) return {false, 0, 0};
  return from(status);
}

file_identity identity_of_open(std::FILE* file) { return identity_of(file); }

file_identity identity_of_output(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return {false, 0, 0};
  return from(status);
}

file_identity identity_of_channel(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode) && !S_ISSOCK(status.st_mode)))
    return {false, 0, 0};
  return from(status);
}

file_identity identity_of_argument(const command_argument& argument) { return identity_of(argument.name); }
