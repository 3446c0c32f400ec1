// SPDX-License-Identifier: MIT
// The surroundings on Windows: descriptors of the C runtime held on NUL. A
// failed write there is an error the write returns, and no lease is taken,
// so there is no signal to ignore.
#include <fcntl.h>
#include <io.h>

#include "surroundings.h"

// The C runtime marks a standard descriptor that has no handle behind it with
// -2 (or -1 when it is free altogether).
bool descriptor_is_open(int fd) { return _get_osfhandle(fd) >= 0; }

bool hold_on_null_device(int fd) {
  const int null = _open("NUL", _O_RDWR | _O_BINARY);
  if (null < 0) return false;
  if (null == fd) return true;
  const bool held = _dup2(null, fd) == 0;
  _close(null);
  return held;
}

void ignore_write_signals() {}

void ignore_stray_signals() {}

bool memory_to_spare() { return true; }
