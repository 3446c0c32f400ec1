// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// Which way a look reads its next blocks: beside the thread that reads ahead
// (read_ahead.h), or alone. Reading beside checking pays where the two
// threads run on processors that share a cache. Where they do not, every
// block crosses from the one's cache to the other's, which costs more than
// the copy it hides; and on a virtual machine the host may move the two
// from the one case to the other while the program runs. So the walk times
// its blocks: it reads the way that was faster when last timed, and times
// the other way now and then, less often while that keeps losing.
//
// The blocks are timed in rounds of a few, each round one way, leaving out
// its slowest block: a settled round, the way settled on, or a trial of the
// other way, which becomes the settled way when it wins, and is given up at
// once when its blocks take twice as long, or the last block that settles it
// four times as long (where the other processor is mostly given to other
// work, a block read ahead may take eight times as long). Reading ahead wins
// where it is an eighth faster than reading alone: where the two are about
// as fast, the walk reads alone, and the second processor does other work.
// After a trial that lost, the next comes twice as late as the one before,
// from 16 settled rounds on, up to 512 (2,560 blocks, 640 MiB); after one
// that won, the way left is tried again after one round. And a trial comes
// only while the trials that lost have cost, beyond the settled pace, no
// more than 1/64 of the time walked: where each costs a millisecond, they
// wait for the walk.
struct read_pace {
  bool ahead = false;          // the way to read from now on
  bool trying = false;         // this round is a trial of the way not settled on
  bool last_ahead = false;     // the way of the block noted last
  std::uint32_t in_a_row = 0;  // blocks noted in a row read that way
  // This round so far: its blocks, the time from one read to the next, and
  // their bytes; and its slowest block's, which the round leaves out.
  std::uint32_t blocks = 0;
  std::uint64_t nanoseconds = 0;
  std::uint64_t bytes = 0;
  std::uint64_t slowest_nanoseconds = 0;
  std::uint64_t slowest_bytes = 0;
  // The settled way's pace: its rounds, each counted half as much as the
  // one after it.
  std::uint64_t settled_nanoseconds = 0;
  std::uint64_t settled_bytes = 0;
  std::uint32_t rounds_to_trial = 0;  // settled rounds before the next trial
  std::uint32_t rounds_between = 1;   // settled rounds between trials
  // Every block's time; this trial's blocks, those that settle it too; and
  // what the trials that lost took beyond the settled pace.
  std::uint64_t walked_nanoseconds = 0;
  std::uint64_t trial_nanoseconds = 0;
  std::uint64_t trial_bytes = 0;
  std::uint64_t lost_nanoseconds = 0;
};

// Blocks of 256 KiB from the page cache take 20 to 100 microseconds each.
inline constexpr std::uint32_t blocks_a_round = 5;
inline constexpr std::uint32_t blocks_settling = 2;
inline constexpr std::uint32_t least_rounds_after_loss = 16;
inline constexpr std::uint32_t most_rounds_between = 512;
inline constexpr std::uint64_t walked_per_lost = 64;

// Notes a block of `bytes` that the walk read ahead (`was_ahead`) or alone,
// and took `nanoseconds` from its read to the next (its check included),
// and returns whether to read ahead from now on. As the way changes, a block
// read the other way than the round's is not counted, nor the first
// `blocks_settling` read the new way: the thread that reads ahead may have
// to wake first, and the buffers' bytes may still lie in the cache of the
// other thread's processor.
bool read_ahead_next(read_pace* pace, bool was_ahead, std::uint64_t nanoseconds, std::size_t bytes);
