// SPDX-License-Identifier: MIT
#include "check_pages.h"

#include <gtest/gtest.h>

#include <random>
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

namespace {

// The same damage at the same place of two or three pages of a stream (a
// copy through one bad buffer, a tool that patched some pages) gives them the
// same old serial, and often the same old sequence step: never proof, since
// the stream's first page is right. Random damages on real pages: none is
// called safe, as the odds give (about 2,091 in 2^32 a page).
TEST(check_pages, the_same_damage_on_pages_of_one_stream_is_never_called_safe) {
  const std::string dir = make_temp_dir();
  const std::string source = read_test_data("opus.opus");
  const std::vector<page_span> pages = whole_pages(source);
  std::mt19937 random(31);
  std::uint64_t wrong = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    std::string file = source;
    const std::size_t count = 2 + random() % 2;
    const std::size_t offset = 40 + random() % 200;  // into each page's body
    std::vector<unsigned char> damage(1 + random() % 6);
    for (unsigned char& d : damage) d = static_cast<unsigned char>(1 + random() % 255);
    for (std::size_t k = 0; k < count; ++k) {
      const page_span& p = pages[2 + (k * 3 + random() % 2) % (pages.size() - 2)];
      for (std::size_t i = 0; i < damage.size(); ++i) {
        char& byte = file[p.start + offset + i];
        byte = static_cast<char>(static_cast<unsigned char>(byte) ^ damage[i]);
      }
    }
    write_file(dir + "/f.opus", file);
    walk_result result{};
    look_at_file(dir + "/f.opus", &result);
    wrong += result.pages_wrong;
    std::uint64_t safe = 0;
    for (std::size_t k = 0; k < finding_kinds; ++k)
      if (is_reason(static_cast<finding>(k)) && safe_to_correct(static_cast<finding>(k))) safe += result.found.count[k];
    ASSERT_EQ(safe, 0U) << "trial " << trial;
  }
  EXPECT_GT(wrong, 3000U);  // pages of trials that picked one page twice are damaged twice, and counted once
}

}  // namespace

namespace {

// A stream whose serial number was changed on every page, its checksums
// not: each page is told by the pattern of those around it, which the look
// carries from one batch of pages to the next. Thousands of small pages
// make many batches; every page is explained the same.
TEST(check_pages, a_serial_changed_on_every_page_is_told_across_batches) {
  const std::string dir = make_temp_dir();
  constexpr std::uint32_t count = 30000;
  std::string file;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string page = make_page({40}, 0x1234, i, i + 1);
    page[5] = static_cast<char>(i == 0 ? 0x02 : i + 1 == count ? 0x04 : 0x00);
    page[6] = 1;  // a granule position: no headers
    page = with_right_checksums(page);
    page[14] = 0x78;  // the serial changed afterwards
    file += page;
  }
  write_file(dir + "/s.ogg", file);
  walk_result result{};
  look_at_file(dir + "/s.ogg", &result);
  EXPECT_EQ(result.pages_wrong, count);
  EXPECT_EQ(count_of(result.found, finding::serial_number), count);
}

}  // namespace
