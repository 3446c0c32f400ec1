// SPDX-License-Identifier: MIT
#include "file_map.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "fault_catch.h"
#include "files.h"

namespace {

// A checksum that crosses from the file's last memory page into the next
// one is swapped in two parts. When the second part cannot be stored (the
// file no longer holds its memory page: it faults) or no longer holds the
// old bytes, the first part goes back: the file holds the old checksum
// whole.
TEST(swap_four_in_parts, the_first_part_goes_back_when_the_second_cannot_follow) {
  const long memory_page = sysconf(_SC_PAGESIZE);
  const auto page = static_cast<std::size_t>(memory_page);
  const unsigned char old[4] = {0x11, 0x22, 0x33, 0x44};
  const unsigned char right[4] = {0xA1, 0xB2, 0xC3, 0xD4};
  const unsigned char other[2] = {0x55, 0x66};
  const std::string dir = make_temp_dir();
  const struct {
    const char* name;
    std::size_t file_size;  // the second memory page lies past the end when it is one page
    four_stores result;
  } cases[] = {
      {"the second part faults", page, four_stores::faulted},
      {"the second part holds other bytes", 2 * page, four_stores::differ},
  };
  ASSERT_TRUE(watch_for_faults());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/f";
    std::string bytes(c.file_size, 'x');
    std::memcpy(&bytes[page - 2], old, 2);
    if (c.file_size > page) std::memcpy(&bytes[page], other, 2);
    write_file(path, bytes);
    const int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    auto* const base = static_cast<unsigned char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ASSERT_NE(base, MAP_FAILED);
    EXPECT_EQ(swap_four_in_parts(base + page - 2, old, right), c.result);
    munmap(base, 2 * page);
    close(fd);
    EXPECT_TRUE(read_file(path) == bytes) << "the file holds other bytes";
  }
}

}  // namespace
