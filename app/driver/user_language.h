// SPDX-License-Identifier: MIT
#pragma once

#include "language.h"

// The language the user asks for, as the locale's variables say it, in
// their order: the first of LC_ALL, LC_MESSAGES and LANG that is set and
// not empty. English when it begins with "en" ("en_GB.UTF-8", "en"); else
// German, also for C, POSIX or none, so that the programs say what they
// always said. The same on Windows, where these variables are seldom set
// and the programs so speak German unless asked.
language user_language();

// The language a locale's name asks for; null or empty is none.
language language_of_locale(const char* name);
