// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// A small tmpfs mounted for one test at `path` (made when missing) and taken
// away after it. Mounting needs root: `mounted` says whether it worked, and
// `why_not` why it did not.
struct tmpfs_mount {
  std::string path;
  bool mounted = false;
  std::string why_not;

  tmpfs_mount(std::string where, const char* options);
  ~tmpfs_mount();
  tmpfs_mount(const tmpfs_mount&) = delete;
  tmpfs_mount& operator=(const tmpfs_mount&) = delete;

  // Mounts it again, read-only. Empty when that worked, else why not.
  std::string make_read_only() const;
};
