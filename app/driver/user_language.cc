// SPDX-License-Identifier: MIT
#include "user_language.h"

#include <cstdlib>
#include <initializer_list>

// The first non-empty locale variable decides the language by its first two bytes,
// case-sensitively.
language language_of_locale(const char* name) {
  // An empty name fails at name[0], so name[1] is not read.
  return name != nullptr && name[0] == 'e' && name[1] == 'n' ? language::english : language::german;
}

language user_language() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* const value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return language_of_locale(value);
  }
  return language::german;
}
