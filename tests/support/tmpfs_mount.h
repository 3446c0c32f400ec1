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

// An ext4 file system of `megabytes` MiB, in blocks of 4 KiB and with no
// blocks kept for root, made in an image file beside `where` and mounted at
// `where` through a loop device, for one test. Needs root and mkfs.ext4.
struct ext4_mount {
  std::string path;
  std::string image;
  bool mounted = false;
  std::string why_not;

  ext4_mount(std::string where, int megabytes);
  ~ext4_mount();
  ext4_mount(const ext4_mount&) = delete;
  ext4_mount& operator=(const ext4_mount&) = delete;
};
