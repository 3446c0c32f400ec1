// SPDX-License-Identifier: MIT
#include "header_words.h"

#include <cstring>

// Looked up only for a line that names a header, which few pages have.
const char* header_word_in(const char* name, language l) {
  if (l == language::german || name == nullptr) return name;
  for (const header_word& word : header_words)
    if (std::strcmp(word.german, name) == 0) return word.english;
  return name;
}
