// SPDX-License-Identifier: MIT
#include "file_identity.h"

#if defined(_WIN32)

// Nothing is known here, so same_file answers false for every pair.
file_identity regular_file_of(int /*fd*/) { return {false, 0, 0}; }
file_identity identity_of(std::FILE* /*file*/) { return {false, 0, 0}; }
file_identity identity_of(const char* /*name*/) { return {false, 0, 0}; }

#else

#include <sys/stat.h>

namespace {

file_identity from(const struct stat& status) {
  return {true, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

file_identity regular_file_of(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return {false, 0, 0};
  return from(status);
}

file_identity identity_of(std::FILE* file) {
  struct stat status {};
  // Asks the open descriptor, not a name, so a rename meanwhile changes nothing.
  if (fstat(fileno(file), &status) != 0) return {false, 0, 0};
  return from(status);
}

file_identity identity_of(const char* name) {
  struct stat status {};
  // Follows symbolic links: a link and its target give the same identity.
  if (stat(name, &status) != 0) return {false, 0, 0};
  return from(status);
}

#endif

bool same_file(const file_identity& a, const file_identity& b) {
  // Inode numbers repeat across devices, so both must match. Without the known checks, two failed
  // lookups, each 0 and 0, would pass for one file.
  return a.known && b.known && a.device == b.device && a.inode == b.inode;
}
