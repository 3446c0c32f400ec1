// SPDX-License-Identifier: MIT
// Opening files on Linux: by the name as it is, the access time kept where
// the user may keep it.
#include "open_file_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "open_file.h"

std::FILE* open_file(const command_argument& argument) { return std::fopen(argument.name, "rb+"); }

std::FILE* open_file_to_read(const command_argument& argument) {
  return open_file_to_read_at(AT_FDCWD, argument.name, false);
}

std::FILE* open_file_to_read_at(int folder, const char* name, bool regular_only, bool follow_link) {
  // Without waiting: a named pipe would wait for a writer. Without touching
  // the access time where the system lets the user (the file's owner, or
  // root) keep it.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOATIME | (follow_link ? 0 : O_NOFOLLOW);
  int fd = openat(folder, name, flags);
  if (fd < 0 && errno == EPERM) {
    flags &= ~O_NOATIME;
    fd = openat(folder, name, flags);
  }
  if (fd < 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) {
    // Another program holds a lease on the file (a brendlum mending it, say),
    // which lets go once asked: wait for it.
    flags &= ~O_NONBLOCK;
    fd = openat(folder, name, flags);
  }
  if (fd < 0) return nullptr;
  struct stat status {};
  // A directory opens for reading, but it is no file to check.
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode) || (regular_only && !S_ISREG(status.st_mode))) {
    close(fd);
    errno = 0;
    return nullptr;
  }
  const int status_flags = fcntl(fd, F_GETFL);
  if (status_flags == -1 || fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* const file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}
