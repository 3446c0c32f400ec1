// SPDX-License-Identifier: MIT
// The reader hands the walk the file's bytes wherever the walk goes, and
// never writes past its buffer, however much the walk asks to have in hand.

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

// Walks `path`, whose bytes are `bytes`, through a reader whose buffer of
// block + room bytes lies before a guard of bytes that must stay as they
// are: at each step the walk asks to have 1 to `most_need` bytes in hand,
// checks them against the file, moves on or now and then goes back or on
// elsewhere, as a look goes past an ID3 tag and back, till the file ends.
void walk_through(const std::string& path, const std::string& bytes, std::size_t most_need) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  ASSERT_TRUE(file);
  std::vector<unsigned char> buffer(block + room + guard_size, guard_byte);
  block_reader r{.file = file.get(),
                 .buffer = buffer.data(),
                 .capacity = block + room,
                 .block_size = block,
                 .offset = 0,
                 .begin = 0,
                 .end = 0,
                 .at_end = false,
                 .failed = false};
  std::mt19937 steps(11);
  int skips = 40;
  while (!r.at_end || in_hand(r) != 0) {
    const std::size_t need = 1 + steps() % most_need;
    while (in_hand(r) < need && !r.at_end) read_block(&r);
    ASSERT_FALSE(r.failed);
    ASSERT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(block + room), buffer.end(),
                            [](unsigned char b) { return b == guard_byte; }))
        << "a read went past the buffer";
    const auto at = static_cast<std::size_t>(current_offset(r));
    ASSERT_LE(at + in_hand(r), bytes.size());
    ASSERT_EQ(std::memcmp(current(r), bytes.data() + at, in_hand(r)), 0) << "at " << at;
    if (in_hand(r) < need) {
      ASSERT_EQ(at + in_hand(r), bytes.size()) << "short of the file's end";
    }
    if (skips > 0 && steps() % 32 == 0) {
      --skips;
      const std::size_t back = steps() % (2 * room);
      const std::size_t to = skips % 2 == 0 ? steps() % bytes.size() : at - std::min(at, back);
      skip_to(&r, static_cast<std::int64_t>(to));
      ASSERT_EQ(current_offset(r), static_cast<std::int64_t>(to));
    } else {
      r.begin += std::min(in_hand(r), static_cast<std::size_t>(steps() % room));
    }
  }
}

TEST(block_reader, hands_the_file_bytes_as_they_lie_and_stays_in_its_buffer) {
  const std::string bytes = random_file();
  const std::string path = make_temp_dir() + "/blocks";
  write_file(path, bytes);
  for (const std::size_t most_need : {room - 1, 2 * room - 1}) {
    SCOPED_TRACE("in hand up to " + std::to_string(most_need));
    walk_through(path, bytes, most_need);
  }
}

}  // namespace
