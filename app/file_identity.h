// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>

// Which file a name or a descriptor leads to: its device and inode. The
// program asks to keep its report out of the files it walks, and to tell
// when a name no longer leads to the file it walked. On Windows, where files
// open for walking can be neither written by others nor renamed, and inodes
// are not at hand, nothing is known.

struct file_identity {
  bool known;
  std::uint64_t device;
  std::uint64_t inode;
};

// The regular file behind descriptor `fd` (standard output, say); unknown
// for anything else: a pipe, a terminal or a device is not a file the walk
// could destroy.
file_identity regular_file_of(int fd);

file_identity identity_of(std::FILE* file);
file_identity identity_of(const char* name);

// False when either is unknown.
bool same_file(const file_identity& a, const file_identity& b);
