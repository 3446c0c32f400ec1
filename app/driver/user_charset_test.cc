// SPDX-License-Identifier: MIT
// A locale that the system lacks still tells by its name whether the
// terminal shows UTF-8.

#include "user_charset.h"

#include <gtest/gtest.h>

namespace {

TEST(user_charset, a_locale_name_says_whether_it_is_utf8) {
  const struct {
    const char* name;
    bool utf8;
  } cases[] = {
      {"de_DE.UTF-8", true},      {"C.utf8", true},
      {"en_US.utf-8@euro", true}, {"de_DE.UTF-8@euro", true},
      {"de_DE", false},           {"de_DE.ISO-8859-1", false},
      {"de_DE@euro", false},      {"C", false},
      {"POSIX", false},           {"", false},
      {"xx.utf8x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(locale_name_says_utf8(c.name), c.utf8) << c.name;
  EXPECT_FALSE(locale_name_says_utf8(nullptr));
}

}  // namespace
