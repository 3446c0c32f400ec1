// SPDX-License-Identifier: MIT
#pragma once

// What each platform offers the shared code of the programs: the *_posix.cc
// files on Linux, the *_windows.cc files on Windows, which CMake picks.

// Standard descriptors (surroundings_posix.cc, surroundings_windows.cc):
// whether descriptor `fd` is open, and holding it on the null device.
bool descriptor_is_open(int fd);
bool hold_on_null_device(int fd);
