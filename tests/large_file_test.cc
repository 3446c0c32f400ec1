// SPDX-License-Identifier: MIT
// A file past 4 GiB: pages are found, checked and corrected at 64-bit
// offsets. The file is sparse: every page is a largest page whose body is a
// hole, so it takes little room and little time.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "expected_lines.h"
#include "files.h"
#include "launch.h"
#include "ogg_pages.h"

namespace {

constexpr std::int64_t page_size = 65307;
constexpr std::int64_t header_size = 282;

TEST(large_file, pages_past_4_gib_are_walked_and_corrected) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/large.ogg";
  const std::int64_t pages = ((std::int64_t{1} << 32) + (std::int64_t{1} << 20)) / page_size + 1;

  // A largest page whose body is all zeros, as a hole reads.
  std::string page = make_page(std::vector<int>(255, 255));
  page.replace(header_size, std::string::npos, static_cast<std::size_t>(page_size - header_size), '\0');
  page = with_right_checksums(page);
  const std::string header = page.substr(0, header_size);
  const std::string spoilt = spoil_checksum(header, 1);

  // Spoilt: the page across 2 GiB, the one across 4 GiB, and the last.
  const std::int64_t spoilt_pages[] = {(std::int64_t{1} << 31) / page_size, (std::int64_t{1} << 32) / page_size,
                                       pages - 1};
  {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, pages * page_size), 0);
    for (std::int64_t i = 0; i < pages; ++i) {
      const bool spoil = i == spoilt_pages[0] || i == spoilt_pages[1] || i == spoilt_pages[2];
      const std::string& h = spoil ? spoilt : header;
      ASSERT_EQ(pwrite(fd, h.data(), h.size(), i * page_size), static_cast<ssize_t>(h.size()));
    }
    close(fd);
  }

  const finished walked = run(brendlum({"large.ogg"}, dir));
  EXPECT_EQ(walked.status, 0);
  const std::string& out = walked.out;

  std::string expected = examining("large.ogg");
  for (std::int64_t i = 0; i < pages; ++i) {
    const bool spoil = i == spoilt_pages[0] || i == spoilt_pages[1] || i == spoilt_pages[2];
    const int number = static_cast<int>(i + 1);
    expected += spoil ? corrected(number, spoilt, header) : ok(number, header);
  }
  const std::size_t walk_at = out.find(with_line_breaks("\nUntersuche"));
  ASSERT_NE(walk_at, std::string::npos);
  EXPECT_TRUE(out.substr(walk_at) == with_line_breaks(expected)) << "the walk's lines differ";

  // The corrections landed at their 64-bit offsets.
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  for (const std::int64_t i : spoilt_pages) {
    char bytes[4];
    ASSERT_EQ(pread(fd, bytes, 4, i * page_size + 22), 4);
    EXPECT_EQ(std::string(bytes, 4), header.substr(22, 4)) << "page " << i + 1;
  }
  EXPECT_EQ(lseek(fd, 0, SEEK_END), pages * page_size);
  close(fd);
  std::filesystem::remove(path);
}

}  // namespace
