// SPDX-License-Identifier: MIT
// The README's first command: the shipped sample, copied and run twice. The
// first run corrects exactly the pages whose checksums are wrong (its first
// three) and gives back the encoder's bytes; the second finds every page OK.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "files.h"
#include "ogg_pages.h"
#include "run_program.h"

namespace {

// The page as the encoder wrote it: the checksum of its bytes with the
// checksum field zero.
std::string with_right_crc(std::string page) {
  page.replace(22, 4, 4, '\0');
  const std::uint32_t crc = reference_crc(page);
  for (int i = 0; i < 4; ++i) page[22 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i));
  return page;
}

TEST(sample, first_run_corrects_the_spoilt_pages_and_the_second_finds_all_ok) {
  const std::string sample = read_file(BRENDLUM_SAMPLE);
  const std::vector<page_span> pages = whole_pages(sample);
  ASSERT_EQ(pages.size(), 5u);
  ASSERT_EQ(pages.back().start + pages.back().size, sample.size()) << "something follows the pages";

  std::string first = examining("sample.ogg");
  std::string second = first;
  std::string mended;
  std::vector<int> spoilt;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    const std::string page = sample.substr(pages[i].start, pages[i].size);
    const std::string right = with_right_crc(page);
    if (page != right) spoilt.push_back(number);
    first += page == right ? ok(number, page) : corrected(number, page, right);
    second += ok(number, right);
    mended += right;
  }
  EXPECT_EQ(spoilt, (std::vector<int>{1, 2, 3})) << "the README says the first three pages are wrong";

  const std::string dir = make_temp_dir();
  write_file(dir + "/sample.ogg", sample);
  int status = -1;
  EXPECT_EQ(run_program({"sample.ogg"}, dir, &status), with_line_breaks(banner + first));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(read_file(dir + "/sample.ogg") == mended) << "the first run did not give back the encoder's bytes";
  EXPECT_EQ(run_program({"sample.ogg"}, dir, &status), with_line_breaks(banner + second));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(read_file(dir + "/sample.ogg") == mended) << "the second run changed the file";
}

}  // namespace
