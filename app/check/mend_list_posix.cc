// SPDX-License-Identifier: MIT
// The list to mend on Linux: names go into it as the bytes they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "check_options.h"
#include "mend_list.h"
#include "open_file.h"

std::FILE* open_list_unemptied(const check_options& options, char* const /*argv*/[], bool* existed) {
  // Made anew, or else there before: a named pipe waits here for a reader.
  int fd = open(options.list, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  *existed = fd < 0 && errno == EEXIST;
  if (*existed) {
    fd = open(options.list, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    // A symbolic link to nothing: the file it names is made.
    if (fd < 0 && errno == ENOENT) {
      *existed = false;
      fd = open(options.list, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    }
  }
  if (fd < 0) return nullptr;
  std::FILE* const file = fdopen(fd, "wb");
  if (file == nullptr) close(fd);
  return file;
}

std::FILE* open_list_to_read(const check_options& options, char* const /*argv*/[]) {
  return open_file_to_read({options.list_index, options.list});
}

std::string list_target(const check_options& options, char* const /*argv*/[]) {
  const std::unique_ptr<char, decltype(&std::free)> target(realpath(options.list, nullptr), &std::free);
  return target ? std::string(target.get()) : std::string();
}

bool cut_list(std::FILE* file, std::uint64_t size) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return false;
  // A pipe (--list=>(...)) or a device has nothing to cut.
  return !S_ISREG(status.st_mode) || ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

std::size_t list_write_whole_size(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return 0;
  return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ? PIPE_BUF : 0;
}

std::size_t write_list(std::FILE* file, const char* bytes, std::size_t size) {
  const int fd = fileno(file);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = write(fd, bytes + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  return done;
}

std::string listed_argument(const command_argument& argument) { return argument.name; }
