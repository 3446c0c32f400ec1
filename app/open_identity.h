// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>

#include "file_identity.h"

// Which file an open stream, or standard output or error, leads to, known on
// Windows too. brendlum-check shares the files it reads with every other
// program, so there, unlike brendlum, a named file may also be open as its
// standard output (`>>f.ogg`), and its report must be kept out of it.

// The file behind `file`.
file_identity identity_of_open(std::FILE* file);

// The regular file behind descriptor `fd`; unknown for anything else (a
// pipe, a terminal, a device, the console).
file_identity identity_of_output(int fd);
