// SPDX-License-Identifier: MIT
// The report in UTF-8 (report_in_utf8), which the program never turns off:
// a program of its own.

#include "report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// What print_report writes of `text`, through a stream of the test's.
std::string printed(const std::string& text) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), std::fclose);
  print_report(out.get(), text.data(), text.size());
  std::fflush(out.get());
  std::fseek(out.get(), 0, SEEK_SET);
  std::string got;
  char chunk[256];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, out.get())) > 0;) got.append(chunk, n);
  return got;
}

// Each byte beyond ASCII as its two bytes of UTF-8, one at a time.
std::string in_utf8(const std::string& text) {
  std::string utf8;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | byte >> 6);
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

// The text is looked at several bytes at a time: "ö" and "ü" wherever they
// fall in a text of any length, alone, side by side and at both ends.
TEST(report, bytes_beyond_ascii_become_utf8_wherever_they_lie) {
  report_in_utf8();
  for (std::size_t size = 0; size <= 40; ++size) {
    const std::string ascii(size, 'a');
    EXPECT_EQ(printed(ascii), ascii);
    for (std::size_t at = 0; at < size; ++at) {
      std::string one = ascii;
      one[at] = '\xF6';
      EXPECT_EQ(printed(one), in_utf8(one)) << size << ", at " << at;
      std::string two = one;
      two[(at * 7 + 3) % size] = '\xFC';
      EXPECT_EQ(printed(two), in_utf8(two)) << size << ", at " << at;
    }
    const std::string high(size, '\xE9');
    EXPECT_EQ(printed(high), in_utf8(high)) << size;
  }
}

}  // namespace
