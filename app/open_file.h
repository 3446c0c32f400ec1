// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>

// Opens argument `index` of the command line, whose narrow form is `name`,
// for reading and writing in binary mode, without creating or truncating it
// and without keeping others from it. Null when it cannot be opened.
std::FILE* open_file(int index, const char* name);
