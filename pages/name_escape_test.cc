// SPDX-License-Identifier: MIT
// A name's control characters, escaped for a terminal, in each charset; a
// name with none is left as it is.

#include "name_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(name_escape, control_characters_are_escaped_in_each_charset) {
  using cs = name_charset;
  const struct {
    std::string name;
    cs charset;
    std::string shown;  // as on a terminal; the name itself when it holds no control character
  } cases[] = {
      // Nothing to escape: every byte stays, a backslash too.
      {"music/01 Intro.ogg", cs::latin1, "music/01 Intro.ogg"},
      {"C:\\Music\\a.ogg", cs::code_page, "C:\\Music\\a.ogg"},
      {"Caf\xC3\xA9 \xE2\x88\x95 \xD1\x80.ogg", cs::utf8, "Caf\xC3\xA9 \xE2\x88\x95 \xD1\x80.ogg"},  // é, ∕, р
      {"\xE4rger \x96 Live.ogg", cs::code_page, "\xE4rger \x96 Live.ogg"},         // 1252: 0x96 is a dash
      {"\xE2\x80\x8D\xE2\x81\xA5.ogg", cs::utf8, "\xE2\x80\x8D\xE2\x81\xA5.ogg"},  // U+200D, U+2065
      {"\x9B[1m.ogg", cs::utf8, "\x9B[1m.ogg"},                                    // not UTF-8: no C1 control there
      // C0 and DEL, in every charset, with the backslashes of such a name doubled.
      {"\x1B[8m\nmusic\xE2\x88\x95song.ogg", cs::utf8, "\\x1B[8m\\nmusic\xE2\x88\x95song.ogg"},
      {"a\tb\rc\a\b\v\f.ogg", cs::latin1, "a\\tb\\rc\\a\\b\\v\\f.ogg"},
      {"dir\\\x01\x1F\x7F.ogg", cs::code_page, "dir\\\\\\x01\\x1F\\x7F.ogg"},
      // C1: single bytes in Latin-1, two bytes of UTF-8 in UTF-8.
      {"x\x9B[1m\x85.ogg", cs::latin1, "x\\x9B[1m\\x85.ogg"},
      {"x\xC2\x9B[1m\xC2\x80\xC2\x9F.ogg", cs::utf8, "x\\u009B[1m\\u0080\\u009F.ogg"},
      {"x\xC2\xA0.ogg", cs::utf8, "x\xC2\xA0.ogg"},  // U+00A0 is a character
      // The bidirectional controls in UTF-8.
      {"gpj.\xE2\x80\xAEogg", cs::utf8, "gpj.\\u202Eogg"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", cs::utf8, "\\u202A\\u202B\\u202C\\u202D"},
      {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", cs::utf8, "\\u2066\\u2067\\u2068\\u2069"},
      {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", cs::utf8, "\\u200E\\u200F\\u061C"},
      // A sequence cut at the name's end is no control.
      {"a\xE2\x80", cs::utf8, "a\xE2\x80"},
      {"a\xC2", cs::utf8, "a\xC2"},
  };
  for (const auto& c : cases) {
    const bool control = c.shown != c.name;
    EXPECT_EQ(has_control_character(c.name.data(), c.name.size(), c.charset), control) << c.shown;
    if (control) {
      EXPECT_EQ(escaped_name(c.name.data(), c.name.size(), c.charset), c.shown);
    }
  }
  // A zero byte in the middle (a name is ended by it; a length may hold it).
  EXPECT_EQ(escaped_name("a\0b", 3, name_charset::latin1), "a\\x00b");
}

}  // namespace
