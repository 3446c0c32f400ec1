// SPDX-License-Identifier: MIT
// The reader hands the walk the file's bytes wherever the walk goes, reading
// ahead or alone, and never writes past its buffers, however much the walk
// asks to have in hand.

#include "block_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "files.h"
#include "read_ahead.h"

namespace {

constexpr std::size_t block = 4096;
constexpr std::size_t room = 1024;  // for what is in hand before a read
constexpr std::size_t guard_size = block;
constexpr unsigned char guard_byte = 0xA5;

// A file of random bytes, 50 blocks and a bit.
std::string random_file() {
  std::mt19937 rng(7);
  std::string bytes(50 * block + 123, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

// A buffer of block + room bytes before a guard that must stay as it is.
struct guarded_buffer {
  std::vector<unsigned char> bytes = std::vector<unsigned char>(block + room + guard_size, guard_byte);
  bool guard_kept() const {
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(block + room), bytes.end(),
                       [](unsigned char b) { return b == guard_byte; });
  }
};

// Walks `path`, whose bytes are `bytes`, through a reader with buffers of
// the test's own, reading ahead into a spare or alone: at each step the walk
// asks to have 1 to `most_need` bytes in hand, checks them against the
// file, and moves on, or now and then goes back or on elsewhere, as a look
// goes past an ID3 tag and back, till the file ends. Returns how many
// blocks it took from the spare.
std::size_t walk_through(const std::string& path, const std::string& bytes, std::size_t most_need, bool ahead) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  EXPECT_TRUE(file);
  if (!file) return 0;
  guarded_buffer buffer;
  guarded_buffer spare;
  block_reader r{.file = file.get(),
                 .buffer = buffer.bytes.data(),
                 .capacity = block + room,
                 .block_size = block,
                 .offset = 0,
                 .start = 0,
                 .begin = 0,
                 .end = 0,
                 .at_end = false,
                 .failed = false,
                 .spare = ahead ? spare.bytes.data() : nullptr,
                 .spare_usable = false,
                 .reading_ahead = false,
                 .took_ahead = false,
                 .timed_from = 0};
  const reading_ahead_ends ends(&r);
  std::mt19937 steps(11);
  std::size_t taken_ahead = 0;
  int skips = 40;
  while (!r.at_end || in_hand(r) != 0) {
    const std::size_t need = 1 + steps() % most_need;
    while (in_hand(r) < need && !r.at_end) {
      const unsigned char* const before = r.buffer;
      read_block(&r);
      if (r.buffer != before) ++taken_ahead;  // the spare's block taken
    }
    EXPECT_FALSE(r.failed);
    EXPECT_TRUE(buffer.guard_kept() && spare.guard_kept()) << "a read went past a buffer";
    const auto at = static_cast<std::size_t>(current_offset(r));
    EXPECT_LE(at + in_hand(r), bytes.size());
    if (at + in_hand(r) > bytes.size() || std::memcmp(current(r), bytes.data() + at, in_hand(r)) != 0) {
      ADD_FAILURE() << "other bytes in hand at " << at;
      return taken_ahead;
    }
    if (in_hand(r) < need) {
      EXPECT_EQ(at + in_hand(r), bytes.size()) << "short of the file's end";
    }
    if (skips > 0 && steps() % 32 == 0) {
      --skips;
      // Anywhere, or a little back, to bytes in the buffer that may or may
      // not be the file's.
      const std::size_t back = steps() % (2 * room);
      const std::size_t to = skips % 2 == 0 ? steps() % bytes.size() : at - std::min(at, back);
      skip_to(&r, static_cast<std::int64_t>(to));
      EXPECT_EQ(current_offset(r), static_cast<std::int64_t>(to));
    } else {
      r.begin += std::min(in_hand(r), static_cast<std::size_t>(steps() % room));
    }
  }
  return taken_ahead;
}

TEST(block_reader, hands_the_file_bytes_as_they_lie_and_stays_in_its_buffers) {
  const std::string bytes = random_file();
  const std::string path = make_temp_dir() + "/blocks";
  write_file(path, bytes);
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  ASSERT_TRUE(file);
  const bool can_ahead = can_read_ahead(file.get());
  choose_read_ahead(read_ahead_choice::always);
  for (const bool ahead : {false, true}) {
    // Up to its room, as a walk asks; and up to twice as much, when a block
    // read ahead is let go and read again in place.
    for (const std::size_t most_need : {room - 1, 2 * room - 1}) {
      SCOPED_TRACE(std::string(ahead ? "ahead" : "alone") + ", in hand up to " + std::to_string(most_need));
      const std::size_t taken_ahead = walk_through(path, bytes, most_need, ahead);
      if (ahead && can_ahead) {
        EXPECT_GT(taken_ahead, 40u);
      } else {
        EXPECT_EQ(taken_ahead, 0u);
      }
    }
  }
  choose_read_ahead(read_ahead_choice::by_pace);
}

}  // namespace
