// SPDX-License-Identifier: MIT
#include "check_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_lines.h"
#include "files.h"
#include "ogg_pages.h"
#include "walk_cases.h"

namespace {

TEST(check_pages, walks_and_repairs) {
  const std::string dir = make_temp_dir();
  for (const walk_case& c : walk_cases()) {
    const std::string path = dir + "/file.ogg";
    write_file(path, c.file);
    EXPECT_EQ(walk_file(path, check_pages), c.expected) << c.name;
    EXPECT_EQ(read_file(path), c.after) << c.name;
  }
}

// A second walk over a repaired file finds every page right and stops where
// the first one stopped.
TEST(check_pages, second_walk_finds_every_page_right) {
  const std::string dir = make_temp_dir();
  for (const walk_case& c : walk_cases()) {
    const std::string path = dir + "/file.ogg";
    write_file(path, c.file);
    const std::string first = walk_file(path, check_pages);
    const std::string second = walk_file(path, check_pages);
    ASSERT_EQ(std::count(first.begin(), first.end(), '\n'), std::count(second.begin(), second.end(), '\n')) << c.name;
    EXPECT_EQ(second.find("corrected"), std::string::npos) << c.name;
  }
}

// A walk that only looks goes the same way, on a file open for reading
// alone: the same page numbers and endings, a line only for each wrong page,
// and not a byte written.
TEST(check_pages, a_look_takes_the_same_walk_and_writes_nothing) {
  const std::string dir = make_temp_dir();
  for (const walk_case& c : walk_cases()) {
    const std::string path = dir + "/file.ogg";
    write_file(path, c.file);
    walk_result result{};
    EXPECT_EQ(look_at_file(path, &result), as_looked(c.expected, c.file)) << c.name;
    EXPECT_EQ(result.pages_checked, occurrences(c.expected, "chksum=")) << c.name;
    EXPECT_EQ(result.pages_wrong, occurrences(c.expected, " corrected to ")) << c.name;
    const walk_end end = c.expected.find(not_a_page) != std::string::npos     ? walk_end::not_a_page
                         : c.expected.find(partial_page) != std::string::npos ? walk_end::partial_page
                                                                              : walk_end::end_of_file;
    EXPECT_EQ(result.end, end) << c.name;
    EXPECT_FALSE(result.wrote) << c.name;
    EXPECT_EQ(read_file(path), c.file) << c.name;
  }
}

}  // namespace
