// SPDX-License-Identifier: MIT
#pragma once

#include <ctime>
#include <string>

// A file as a program that only looks must leave it: its bytes and its
// times. Linux only.
struct file_state {
  std::string bytes;
  timespec modified{};
  timespec changed{};
  timespec accessed{};
};

// Read without touching its access time (as the file's owner, or root), so
// that a read by the program under test still would.
file_state state_of(const std::string& path);

// The file holds the same bytes and has the same modification and change
// times, and, with `access_time`, the same access time.
void expect_unchanged(const std::string& path, const file_state& before, bool access_time);
