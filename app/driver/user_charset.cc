// SPDX-License-Identifier: MIT
#include "user_charset.h"

#include <cstddef>
#include <cstring>

// Folds the codeset between the first dot and any '@' to lowercase without hyphens, so "UTF-8"
// compares as "utf8".
bool locale_name_says_utf8(const char* name) {
  const char* const dot = name == nullptr ? nullptr : std::strchr(name, '.');
  if (dot == nullptr) return false;
  char codeset[8] = {};
  std::size_t n = 0;
  // At most seven characters are kept, so the array's last zero still ends the string.
  for (const char* c = dot + 1; *c != '\0' && *c != '@' && n < sizeof codeset - 1; ++c) {
    if (*c == '-') continue;
    codeset[n++] = *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c;
  }
  return std::strcmp(codeset, "utf8") == 0;
}
