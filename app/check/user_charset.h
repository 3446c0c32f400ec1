// SPDX-License-Identifier: MIT
#pragma once

// Whether the user's terminal shows UTF-8: a UTF-8 locale (LC_ALL, LC_CTYPE
// or LANG) on Linux, the console's output code page 65001 on Windows.
bool user_wants_utf8();

// Whether a locale's name says UTF-8 ("de_DE.UTF-8", "C.utf8"), for a
// locale that the system lacks.
bool locale_name_says_utf8(const char* name);
