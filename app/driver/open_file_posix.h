// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>

// What Linux alone offers of opening files (open_file_posix.cc), for the
// folder walk.

// open_file_to_read for `name` in the folder open as descriptor `folder`
// (AT_FDCWD: the current one). With `regular_only`, anything but a regular
// file (a named pipe, a device) is not opened either, and errno is 0 then.
// Without `follow_link`, a symbolic link is not opened (errno ELOOP).
std::FILE* open_file_to_read_at(int folder, const char* name, bool regular_only, bool follow_link = true);
