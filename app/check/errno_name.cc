// SPDX-License-Identifier: MIT
#include "errno_name.h"

#include <cerrno>
#include <cstdio>

namespace {

// Looks an errno value up in a constant table, row by row, and formats a number into the caller's
// buffer when no row matches; no state is kept between calls.
struct errno_row {
  int value;
  const char* name;
};

// The reasons a file or folder cannot be opened or read; each where the
// platform has it.
constexpr errno_row errno_names[] = {
    {EPERM, "EPERM"},
    {ENOENT, "ENOENT"},
    {EIO, "EIO"},
    {ENXIO, "ENXIO"},
    {EBADF, "EBADF"},
    {EAGAIN, "EAGAIN"},
    {ENOMEM, "ENOMEM"},
    {EACCES, "EACCES"},
    {EFAULT, "EFAULT"},
    {EBUSY, "EBUSY"},
    {EEXIST, "EEXIST"},
    {ENODEV, "ENODEV"},
    {ENOTDIR, "ENOTDIR"},
    {EISDIR, "EISDIR"},
    {EINVAL, "EINVAL"},
    {ENFILE, "ENFILE"},
    {EMFILE, "EMFILE"},
    {EFBIG, "EFBIG"},
    {ENOSPC, "ENOSPC"},
    {EROFS, "EROFS"},
    {ENAMETOOLONG, "ENAMETOOLONG"},
    {EINTR, "EINTR"},
    {EPIPE, "EPIPE"},
#if defined(ELOOP)
    {ELOOP, "ELOOP"},
#endif
#if defined(EOVERFLOW)
    {EOVERFLOW, "EOVERFLOW"},
#endif
#if defined(ETXTBSY)
    {ETXTBSY, "ETXTBSY"},
#endif
#if defined(ESTALE)
    {ESTALE, "ESTALE"},
#endif
#if defined(EWOULDBLOCK) && EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, "EWOULDBLOCK"},
#endif
};

}  // namespace

const char* errno_name(int error, char (&spare)[16]) {
  for (const errno_row& row : errno_names)
    if (row.value == error) return row.name;
  // The longest text for a 32-bit int, "E-2147483648", takes 13 bytes with its zero byte, so it
  // fits in 16. The result then points into the caller's `spare` and lasts no longer than it.
  std::snprintf(spare, sizeof spare, "E%d", error);
  return spare;
}
