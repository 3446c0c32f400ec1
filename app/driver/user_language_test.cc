// SPDX-License-Identifier: MIT
// The language the user asks for: the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty, English for "en*", German for all else.

#include "user_language.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace {

// The three variables as given (null: unset), and back as they were after.
struct locale_variables {
  const char* lc_all;
  const char* lc_messages;
  const char* lang;
};

language language_with(const locale_variables& set) {
  const char* const names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  const char* const values[] = {set.lc_all, set.lc_messages, set.lang};
  std::string kept[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* now = std::getenv(names[i]);
    had[i] = now != nullptr;
    if (had[i]) kept[i] = now;
    if (values[i] != nullptr) {
      setenv(names[i], values[i], 1);
    } else {
      unsetenv(names[i]);
    }
  }
  const language found = user_language();
  for (int i = 0; i < 3; ++i) {
    if (had[i]) {
      setenv(names[i], kept[i].c_str(), 1);
    } else {
      unsetenv(names[i]);
    }
  }
  return found;
}

TEST(user_language, the_first_locale_variable_set_decides) {
  constexpr language de = language::german;
  constexpr language en = language::english;
  const struct {
    locale_variables set;
    language expected;
  } cases[] = {
      {{nullptr, nullptr, nullptr}, de},
      {{nullptr, nullptr, "en_US.UTF-8"}, en},
      {{nullptr, nullptr, "en"}, en},
      {{nullptr, nullptr, "de_DE.UTF-8"}, de},
      {{nullptr, nullptr, "C"}, de},
      {{nullptr, nullptr, "POSIX"}, de},
      {{nullptr, nullptr, "C.UTF-8"}, de},
      {{nullptr, nullptr, "fr_FR.UTF-8"}, de},
      {{nullptr, "en_GB.UTF-8", "de_DE.UTF-8"}, en},
      {{nullptr, "de_DE.UTF-8", "en_US.UTF-8"}, de},
      {{"C", "en_US.UTF-8", "en_US.UTF-8"}, de},
      {{"en_US.UTF-8", "de_DE", "de_DE"}, en},
      {{"", "", "en_US.UTF-8"}, en},  // empty is unset
      {{"", "de_AT", "en_US.UTF-8"}, de},
  };
  for (const auto& c : cases) {
    const auto shown = [](const char* v) { return v == nullptr ? std::string("(unset)") : '"' + std::string(v) + '"'; };
    EXPECT_EQ(language_with(c.set), c.expected)
        << "LC_ALL=" << shown(c.set.lc_all) << " LC_MESSAGES=" << shown(c.set.lc_messages)
        << " LANG=" << shown(c.set.lang);
  }
}

}  // namespace
