// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The file read in large blocks into one buffer, where the walk checks the
// pages as they lie. What is in hand, from the current page on, is moved to
// the buffer's start before the next block is read behind it, so the buffer
// needs one block plus the most the walk asks to have in hand: two largest
// pages. A read never goes past the buffer's end: with more in
// hand, it asks for less than a block.
struct block_reader {
  std::FILE* file;
  unsigned char* buffer;
  std::size_t capacity;    // of `buffer`: a block and the most the walk needs in hand
  std::size_t block_size;  // what one read asks for
  std::int64_t offset;     // of buffer[0] in the file
  std::size_t begin;       // the current page starts at buffer[begin]
  std::size_t end;         // the bytes read end at buffer[end]
  bool at_end;             // nothing more to read: the end of the file, a failed read, or a stop
  bool failed;             // a read failed
};

// The bytes read from the current page on.
inline std::size_t in_hand(const block_reader& r) { return r.end - r.begin; }
inline const unsigned char* current(const block_reader& r) { return r.buffer + r.begin; }
inline std::int64_t current_offset(const block_reader& r) { return r.offset + static_cast<std::int64_t>(r.begin); }

// Reads the next block behind what is in hand, as much of it as the buffer
// has room for. A read that comes short marks the end, and a read that
// fails marks it failed as well; so does a buffer full from the current
// page on, which a walk never fills.
void read_block(block_reader* r);

// Goes on from `offset` in the file: within what is in hand, or by reading
// there next.
void skip_to(block_reader* r, std::int64_t offset);
