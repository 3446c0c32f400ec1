// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// A file held in a string, behind a stream that has no descriptor, whose
// reads, writes and seeks fail where a test says. Linux only (fopencookie).
struct memory_file {
  std::string bytes{};
  std::size_t position = 0;
  std::size_t reads_fail_at = std::string::npos;  // reads bring the bytes before this offset, then fail
  int writes_to_fail = 0;                         // this many writes fail first (ENOSPC); -1: every write
  std::size_t seeks_fail_at = std::string::npos;  // seeking to this offset fails
};

// `file` opened for reading and writing; it must outlive the stream. The
// stream is buffered as any other: a test that wants otherwise calls setvbuf.
std::FILE* open_memory_file(memory_file& file);
