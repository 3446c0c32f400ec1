// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>

#include "command_argument.h"

// Opening the named files: open_file_posix.cc on Linux, open_file_windows.cc
// on Windows.

// Opens `argument` of the command line for reading and writing in binary
// mode, without creating or truncating it.
// On Windows others may read it but not write it while it is open, and a
// file that another program holds open for writing is not opened. Null when
// it cannot be opened.
std::FILE* open_file(const command_argument& argument);

// Opens it for reading alone, in binary mode; it is never written. Others may
// do anything with the file meanwhile, on Windows too. On Linux the access
// time stays as it was where the user may keep it (O_NOATIME). Null when it
// cannot be opened, or is a directory.
std::FILE* open_file_to_read(const command_argument& argument);
