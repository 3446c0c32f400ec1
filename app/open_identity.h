// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>

#include "file_identity.h"

// Which file an open stream, a name, or standard output or error leads to,
// known on Windows too. There a named file may be open as standard output
// (`>>f.ogg` in cmd): brendlum-check shares it, and brendlum cannot open it
// while cmd holds it, but the report must be kept out of it all the same.

// The file behind `file`.
file_identity identity_of_open(std::FILE* file);

// The regular file behind descriptor `fd`; unknown for anything else (a
// pipe, a terminal, a device, the console).
file_identity identity_of_output(int fd);

// The file that argument `index` of the command line, whose narrow form is
// `name`, leads to. On Windows it is opened for reading to be known.
file_identity identity_of_argument(int index, const char* name);
