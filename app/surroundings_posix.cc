// SPDX-License-Identifier: MIT
// The surroundings on Linux: descriptors held on /dev/null, and the signals
// of a failed write and of a lease ignored.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "app_platform.h"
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
