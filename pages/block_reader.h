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
//
// With a spare buffer as large, a look may read the next block into it
// beside the walk (read_ahead.h) while the walk checks the pages in hand:
// the block lies at the spare's end, behind room for what may be in hand.
// When the walk needs it, the bytes in hand are copied into that room, and
// the two buffers change places; with more in hand than the room holds,
// the block read ahead is let go and read again in place. The blocks are
// read from the same offsets as without the spare, one after the other,
// and a read that fails or comes short is taken in its turn, as if it had
// just been made: the walk sees the same bytes and ends at the same page.
// Whether the next block is read so or in place, the blocks' pace decides
// (read_pace.h).
struct block_reader {
  std::FILE* file;
  unsigned char* buffer;
  std::size_t capacity;    // of `buffer`: a block and the most the walk needs in hand
  std::size_t block_size;  // what one read asks for
  std::int64_t offset;     // of buffer[0] in the file
  std::size_t start;       // the bytes read begin at buffer[start]
  std::size_t begin;       // the current page starts at buffer[begin]
  std::size_t end;         // the bytes read end at buffer[end]
  bool at_end;             // nothing more to read: the end of the file, a failed read, or a stop
  bool failed;             // a read failed
  // A buffer of `capacity` bytes to read the next block into beside the
  // walk, or null: the walk reads alone. It becomes null when the file is
  // not one to read so (can_read_ahead).
  unsigned char* spare;
  bool spare_usable;        // can_read_ahead said so, once for the file
  bool reading_ahead;       // the block at offset + end is being read into the spare
  bool took_ahead;          // the block read last was read ahead
  std::int64_t timed_from;  // when it was asked for (ns of the steady clock); 0: no block to time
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

// How a look reads, from now on: by the blocks' pace (read_pace.h), or, for
// the tests, ahead wherever the file lets it, or never.
enum class read_ahead_choice { by_pace, always, never };
void choose_read_ahead(read_ahead_choice choice);

// Waits for a block being read ahead, and lets it go.
void stop_reading_ahead(block_reader* r);

// Stops the reading ahead however the walk ends: no read goes on into its
// buffer or from its file after it.
struct reading_ahead_ends {
  explicit reading_ahead_ends(block_reader* reader) : r(reader) {}
  reading_ahead_ends(const reading_ahead_ends&) = delete;
  reading_ahead_ends& operator=(const reading_ahead_ends&) = delete;
  ~reading_ahead_ends() { stop_reading_ahead(r); }
  block_reader* r;
};
