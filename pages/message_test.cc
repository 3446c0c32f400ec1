// SPDX-License-Identifier: MIT
// A line made from a message: its numbers in each form, at every length of
// digits, and its runs of text at every length the copy takes in its own way.

#include "message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string made(const message& m, std::initializer_list<message_value> values) {
  char line[512];
  return {line, put_message(line, m, values)};
}

TEST(message, numbers_in_every_form_and_length) {
  static constexpr message numbers{"{1} {2} {3}", "uxh"};
  const struct {
    std::uint64_t value;
    const char* line;
  } cases[] = {
      {0, "0 00000000 00"},
      {9, "9 00000009 09"},
      {10, "10 0000000A 0A"},
      {99, "99 00000063 63"},
      {100, "100 00000064 64"},
      {101, "101 00000065 65"},
      {1000, "1000 000003E8 E8"},
      {9999, "9999 0000270F 0F"},
      {10000, "10000 00002710 10"},
      {225406, "225406 0003707E 7E"},
      {99999999, "99999999 05F5E0FF FF"},
      {100000000, "100000000 05F5E100 00"},
      {4294967295u, "4294967295 FFFFFFFF FF"},
      {4294967296u, "4294967296 00000000 00"},
      {81985529216486895u, "81985529216486895 89ABCDEF EF"},
      {10000000000000000000u, "10000000000000000000 89E80000 00"},
      {18446744073709551615u, "18446744073709551615 FFFFFFFF FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(made(numbers, {c.value, c.value, c.value}), c.line) << c.value;
}

// Runs of text and texts of 0 to 140 bytes, beside others: each is copied
// whole, and nothing around it is touched.
TEST(message, texts_of_every_length_are_copied_whole) {
  static constexpr message texts{"<{1}>{2}<{1}>", "ss"};
  std::string letters;
  for (char c = ' '; letters.size() < 140; c = c == '~' ? ' ' : static_cast<char>(c + 1)) letters += c;
  for (std::size_t size = 0; size <= letters.size(); ++size) {
    const std::string text = letters.substr(0, size);
    EXPECT_EQ(made(texts, {text.c_str(), "."}), "<" + text + ">.<" + text + ">") << size;
  }
}

}  // namespace
