// SPDX-License-Identifier: MIT
// A line made from a message: its numbers in each form, at every length of
// digits, and its runs of text at every length the copy takes in its own way.

#include "message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string made(const message& m, std::initializer_list<message_value> values) {
  char line[256];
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
      {225406, "225406 0003707E 7E"},
      {4294967295u, "4294967295 FFFFFFFF FF"},
      {10000000000000000000u, "10000000000000000000 89E80000 00"},
      {18446744073709551615u, "18446744073709551615 FFFFFFFF FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(made(numbers, {c.value, c.value, c.value}), c.line) << c.value;
}

// Runs of text and texts of 0 to 40 bytes, beside others: each is copied
// whole, and nothing around it is touched.
TEST(message, texts_of_every_length_are_copied_whole) {
  static constexpr message texts{"<{1}>{2}<{1}>", "ss"};
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
  for (std::size_t size = 0; size <= letters.size(); ++size) {
    const std::string text = letters.substr(0, size);
    EXPECT_EQ(made(texts, {text.c_str(), "."}), "<" + text + ">.<" + text + ">") << size;
  }
}

}  // namespace
