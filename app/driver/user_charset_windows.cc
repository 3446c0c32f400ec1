// SPDX-License-Identifier: MIT
// The user's character set on Windows: the console's output code page.
#include <windows.h>

#include "user_charset.h"

bool user_wants_utf8() { return GetConsoleOutputCP() == CP_UTF8; }

name_charset names_charset() { return GetACP() == CP_UTF8 ? name_charset::utf8 : name_charset::code_page; }
