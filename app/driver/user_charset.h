// SPDX-License-Identifier: MIT
#pragma once

#include "name_escape.h"

// Whether the user's terminal shows UTF-8: a UTF-8 locale (LC_ALL, LC_CTYPE
// or LANG) on Linux, the console's output code page 65001 on Windows.
bool user_wants_utf8();

// What the bytes of names are to the user's terminal (name_escape.h): on
// Linux UTF-8 in a UTF-8 locale, a code page in a locale of many bytes a
// character, else single bytes with C1 controls (the C locale too); on
// Windows, where names are printed in the ANSI code page, UTF-8 when that is
// 65001, else a code page.
name_charset names_charset();

// Whether a locale's name says UTF-8 ("de_DE.UTF-8", "C.utf8"), for a
// locale that the system lacks.
bool locale_name_says_utf8(const char* name);
