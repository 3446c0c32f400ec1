// SPDX-License-Identifier: MIT
// Reading beside checking: a look past a tag, and the thread that reads.

#include "read_ahead.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "block_reader.h"
#include "check_pages.h"
#include "files.h"
#include "ogg_pages.h"

namespace {

// A look that passes over an ID3 tag longer than a block, or goes back to
// the first byte when no page follows the tag, leaves the block being read
// ahead and reads on from there: it says what it says reading alone.
TEST(block_reader, a_look_reading_ahead_past_a_tag_says_what_it_says_alone) {
  std::string pages;
  for (int i = 0; i < 8; ++i)
    pages += spoil_checksum(make_page(std::vector<int>(255, 255), 1, static_cast<std::uint32_t>(i)), i % 3);
  // "ID3", version 4, no flags, a size of 300,000 bytes in four of seven bits.
  constexpr std::size_t tag_size = 300'000;
  std::string tag = std::string("ID3\x04\x00\x00", 6);
  for (const int shift : {21, 14, 7, 0}) tag += static_cast<char>(tag_size >> shift & 0x7F);
  tag += std::string(tag_size, 'x');
  const struct {
    const char* name;
    std::string file;
    const char* said;  // part of what the look says
  } cases[] = {
      {"pages", pages, " falsch, richtig waere "},
      {"a tag before pages", tag + pages, "ID3-Tag (300010 Bytes)"},
      {"a tag before no page", tag + std::string(400'000, 'y') + pages, "kann Header nicht identifizieren!"},
  };
  const std::string dir = make_temp_dir();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir + "/a.ogg", c.file);
    choose_read_ahead(read_ahead_choice::never);
    const std::string alone = look_at_file(dir + "/a.ogg");
    choose_read_ahead(read_ahead_choice::always);
    EXPECT_EQ(look_at_file(dir + "/a.ogg"), alone);
    choose_read_ahead(read_ahead_choice::always);
    EXPECT_NE(alone.find(c.said), std::string::npos) << alone;
  }
}

// Whether thread `task` of this process blocks `signal`.
bool task_blocks(const std::string& task, int signal) {
  std::ifstream status("/proc/self/task/" + task + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
  }
  return false;
}

// The thread that reads ahead takes no signal: each goes to the walk's
// thread, whose handlers write the list and end the program
// (check_stop_posix.cc).
TEST(read_ahead, the_reading_thread_blocks_every_signal) {
  const std::string path = make_temp_dir() + "/a.ogg";
  std::string file;
  for (int i = 0; i < 12; ++i) file += make_page(std::vector<int>(255, 255), 1, static_cast<std::uint32_t>(i));
  write_file(path, file + last_of_stream(make_page({1}, 1, 12)));
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> opened(std::fopen(path.c_str(), "rb"), std::fclose);
  ASSERT_TRUE(opened);
  if (!can_read_ahead(opened.get())) GTEST_SKIP() << "one processor: the walk reads alone";
  choose_read_ahead(read_ahead_choice::always);
  EXPECT_EQ(look_at_file(path), "");
  choose_read_ahead(read_ahead_choice::always);
  std::vector<std::string> reading;
  const std::unique_ptr<DIR, int (*)(DIR*)> tasks(opendir("/proc/self/task"), closedir);
  ASSERT_TRUE(tasks);
  for (const dirent* entry; (entry = readdir(tasks.get())) != nullptr;) {
    const std::string task = entry->d_name;
    std::string name;
    std::getline(std::ifstream("/proc/self/task/" + task + "/comm"), name);
    if (name == reading_thread_name) reading.push_back(task);
  }
  ASSERT_EQ(reading.size(), 1u) << "one thread reads ahead";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGSEGV, SIGRTMIN})
    EXPECT_TRUE(task_blocks(reading[0], signal)) << "signal " << signal;
}

}  // namespace
