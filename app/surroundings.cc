// SPDX-License-Identifier: MIT
#include "surroundings.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdint>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)

// The C runtime marks a standard descriptor that has no handle behind it with
// -2 (or -1 when it is free altogether).
bool is_open(int fd) { return _get_osfhandle(fd) >= 0; }

bool hold(int fd) {
  const int null = _open("NUL", _O_RDWR | _O_BINARY);
  if (null < 0) return false;
  if (null == fd) return true;
  // _dup2 returns 0 on success, not the new descriptor as POSIX dup2 does.
  const bool held = _dup2(null, fd) == 0;
  _close(null);
  return held;
}

#else

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

bool hold(int fd) {
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) return false;
  // open gives the lowest free number, so it can land on `fd` itself; closing it would then undo
  // the hold.
  if (null == fd) return true;
  const bool held = dup2(null, fd) == fd;
  // close may change errno, and run prints the errno of a failed dup2.
  const int error = errno;
  close(null);
  errno = error;
  return held;
}

#endif

}  // namespace

bool hold_standard_descriptors(bool* output_was_closed) {
  *output_was_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (is_open(fd)) continue;
    if (fd == 1) *output_was_closed = true;
    if (!hold(fd)) return false;
  }
  return true;
}

void ignore_write_signals() {
#if defined(SIGPIPE)
  // A write to a pipe without a reader then fails with EPIPE instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
#endif
#if defined(SIGXFSZ)
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void ignore_stray_signals() {
#if defined(SIGIO)
  // Left at its default, SIGIO would end the program.
  std::signal(SIGIO, SIG_IGN);
#endif
#if defined(SIGRTMIN)
  std::signal(SIGRTMIN, SIG_IGN);
#endif
}
