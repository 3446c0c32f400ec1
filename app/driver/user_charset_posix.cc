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

name_charset names_charset() {
  if (user_wants_utf8()) return name_charset::utf8;
  // A charset of many bytes a character (EUC-JP, GB18030, Big5) has bytes
  // from 0x80 to 0x9F in its characters; one of single bytes, as the C
  // locale is taken to be too, has its C1 controls there.
  return MB_CUR_MAX > 1 ? name_charset::code_page : name_charset::latin1;
}
