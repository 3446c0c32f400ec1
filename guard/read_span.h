// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// What became of a look at the file or of a write into it.
enum class file_outcome {
  done,        // the file holds what the walk read, or the bytes were written
  failed,      // the system did not take the write; the old bytes are in place
  changed,     // another program changed or cut the file
  unreadable,  // reading the file again failed
};

// Bytes the walk has read from the file: `size` of them from `offset`.
struct read_span {
  std::int64_t offset;
  const unsigned char* bytes;
  std::size_t size;
};
