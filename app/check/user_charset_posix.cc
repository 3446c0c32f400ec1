// SPDX-License-Identifier: MIT
// The user's character set on Linux: the locale's.
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "user_charset.h"

bool user_wants_utf8() {
  // The character type alone: messages of the system (strerror) stay as
  // they are, in English.
  if (std::setlocale(LC_CTYPE, "") != nullptr) return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // A locale the system lacks: its name tells what the terminal shows.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* const value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return locale_name_says_utf8(value);
  }
  return false;
}
