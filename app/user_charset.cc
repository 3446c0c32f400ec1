// SPDX-License-Identifier: MIT
#include "user_charset.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <initializer_list>
#endif

bool locale_name_says_utf8(const char* name) {
  const char* const dot = name == nullptr ? nullptr : std::strchr(name, '.');
  if (dot == nullptr) return false;
  char codeset[8] = {};
  std::size_t n = 0;
  for (const char* c = dot + 1; *c != '\0' && *c != '@' && n < sizeof codeset - 1; ++c) {
    if (*c == '-') continue;
    codeset[n++] = *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c;
  }
  return std::strcmp(codeset, "utf8") == 0;
}

#if defined(_WIN32)

bool user_wants_utf8() { return GetConsoleOutputCP() == CP_UTF8; }

#else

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

#endif
