// SPDX-License-Identifier: MIT
// The walk when the file fails it: reads that fail, corrections that cannot
// be written. Faults are injected through a stream whose reads, seeks and
// writes fail where the test says.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "check_pages.h"
#include "expected_lines.h"
#include "files.h"
#include "memory_stream.h"
#include "ogg_pages.h"
#include "reference_walk.h"

namespace {

// What a walk prints over the file, which it may change.
std::string walk_faulty(memory_file& f, bool (*walk)(std::FILE*, std::FILE*)) {
  std::FILE* stream = open_memory_file(f);
  // Unbuffered, so that every seek and write reaches the file when it is made.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  std::string out = walk_stream(stream, walk);
  std::fclose(stream);
  return out;
}

TEST(walk_faults, failed_reads_end_the_walk) {
  const std::string a = make_page({200, 30}, 1, 0, 1);
  const std::string b = make_page({255, 255, 255, 9}, 1, 1, 2);
  const std::string b_bad = spoil_checksum(b);
  const std::string ok_a = ok(1, a);
  const struct {
    const char* name;
    std::size_t fail_at;
    std::string expected;
  } cases[] = {
      {"at the first byte", 0, read_error},
      {"within the first five bytes", 3, read_error},
      {"in the first header", 10, page_line(1, read_error)},
      {"between pages", a.size(), ok_a + read_error},
      {"in a segment table", a.size() + 28, ok_a + page_line(2, read_error)},
      {"in a body", a.size() + b.size() - 1, ok_a + page_line(2, read_error)},
  };
  for (const auto& c : cases) {
    for (auto walk : {check_pages, reference_walk}) {
      memory_file f{.bytes = a + b_bad + a, .reads_fail_at = c.fail_at};
      EXPECT_EQ(walk_faulty(f, walk), c.expected) << c.name;
      EXPECT_EQ(f.bytes, a + b_bad + a) << c.name << ": nothing may be written";
    }
  }
}

TEST(walk_faults, failed_corrections_are_reported_and_the_walk_goes_on) {
  const std::string a = make_page({200, 30}, 1, 0, 1);
  const std::string b = make_page({255, 9}, 1, 1, 2);
  const std::string a_bad = spoil_checksum(a, 1);
  const std::string b_bad = spoil_checksum(b, 2);
  const std::string expected = failed(1, a_bad, a) + corrected(2, b_bad, b);
  for (auto walk : {check_pages, reference_walk}) {
    memory_file refuses_writes{.bytes = a_bad + b, .writes_to_fail = -1};
    const std::string out = walk_faulty(refuses_writes, walk);
    EXPECT_NE(out.find("fehlgeschlagen!\n" + ok(2, b)), std::string::npos) << out;
    EXPECT_EQ(refuses_writes.bytes, a_bad + b);

    memory_file refuses_seek{.bytes = a_bad + b_bad, .seeks_fail_at = 22};
    EXPECT_EQ(walk_faulty(refuses_seek, walk), expected);
    EXPECT_EQ(refuses_seek.bytes, a_bad + b);
  }
}

// The kernel refuses to read this process's memory at address zero.
TEST(walk_faults, proc_self_mem_cannot_be_read) {
  std::FILE* mem = std::fopen("/proc/self/mem", "rb+");
  if (mem == nullptr) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  EXPECT_EQ(walk_stream(mem, check_pages), read_error);
  std::fclose(mem);
}

}  // namespace
