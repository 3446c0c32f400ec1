// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>

// What each platform offers the shared code of the programs: the *_posix.cc
// files on Linux, the *_windows.cc files on Windows, which CMake picks.

// Standard descriptors (surroundings_posix.cc, surroundings_windows.cc):
// whether descriptor `fd` is open, and holding it on the null device.
bool descriptor_is_open(int fd);
bool hold_on_null_device(int fd);

struct check_options;

// The list to mend (mend_list_posix.cc, mend_list_windows.cc): opened for
// writing as it is, created where it is missing (null when it cannot be,
// errno says why); and emptied once it is known to be none of the named
// files (false when it cannot be, errno says why). A pipe or a device has
// nothing to empty.
std::FILE* open_list_unemptied(const check_options& options, char* const argv[]);
bool empty_list(std::FILE* file);
