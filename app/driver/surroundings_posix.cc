// SPDX-License-Identifier: MIT
// The surroundings on Linux: descriptors held on /dev/null, and the signals
// of a failed write and of a lease ignored.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

#include "surroundings.h"

bool descriptor_is_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

bool hold_on_null_device(int fd) {
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) return false;
  if (null == fd) return true;
  const bool held = dup2(null, fd) == fd;
  const int error = errno;
  close(null);
  errno = error;
  return held;
}

void ignore_write_signals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void ignore_stray_signals() {
  std::signal(SIGIO, SIG_IGN);
  std::signal(SIGRTMIN, SIG_IGN);
}

bool memory_to_spare() {
  constexpr std::size_t spare = std::size_t{256} * 1024;
  void* const room = mmap(nullptr, spare, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return false;
  munmap(room, spare);
  return true;
}
