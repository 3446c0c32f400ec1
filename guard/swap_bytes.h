// SPDX-License-Identifier: MIT
#pragma once

// Four bytes are written into a shared mapping of the file by a compare-and-
// swap: they take the new value only if they still hold the old one, in one
// step that no other program's write to them can fall into. A program that
// wrote them first wins; a write of its that comes later replaces ours. So
// the four bytes are never a mixture of ours and theirs.
//
// The four bytes (a page's checksum) lie at any byte offset, so they may sit
// anywhere in a machine word, a cache line or a memory page:
//
// - x86-64: one locked cmpxchg on the four bytes where they lie, unless they
//   cross a 64-byte cache line (swap_step_x86_64.cc).
// - arm64: the aligned 8-byte word that holds the four bytes, else the
//   aligned 16-byte pair (swap_step_arm64.cc).
// - Elsewhere: an aligned 8-byte word when the processor swaps one without a
//   lock, else an aligned 4-byte word.
//
// Where no single word holds them (across a line on x86-64, across 16 bytes
// on arm64, across 8 or 4 bytes elsewhere), they are swapped as two aligned
// words, the first undone when the second no longer holds the old bytes.
// Another program's write can then fall between the two; the caller compares
// the bytes around once more after the swap and undoes it when anything
// changed.
//
// An aligned word never crosses a memory page, so every access touches only
// memory pages that hold bytes of the checksum. Bytes of a word that lie
// outside the four are written back as they were read, in the same atomic
// step.

#include <cstddef>

// The four bytes at some address, as the swap takes them: one atomic step,
// or two, each on the bytes one word holds.
struct swap_part {
  std::size_t first;  // the part's first byte among the four
  std::size_t count;  // how many of the four it holds
};
struct swap_plan {
  swap_part parts[2];
  int part_count;  // 1 or 2
};
swap_plan plan_swap(const unsigned char* at);

// Replaces the bytes of `part` of the four at `at` with those of `desired`
// when they hold those of `expected`, in one atomic step. True when they did
// and now hold `desired`'s.
bool swap_part_bytes(unsigned char* at, const swap_part& part, const unsigned char* expected,
                     const unsigned char* desired);

// Replaces the four bytes at `at` with `desired` when they hold `expected`.
// True when they did and now hold `desired`. With two parts, the first is
// undone when the second no longer holds the old bytes. (A correction in a
// mapping of a file takes the parts one by one itself, since either store
// may fault: file_map_posix.cc.)
bool swap_four_bytes(unsigned char* at, const unsigned char* expected, const unsigned char* desired);
