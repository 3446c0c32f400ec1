// SPDX-License-Identifier: MIT
#include "swap_bytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Offsets on both sides of every word, cache line and memory page boundary
// the four bytes can straddle: all of the first 192, and those around the
// end of a 4 KiB and a 64 KiB page.
std::vector<std::size_t> offsets() {
  std::vector<std::size_t> all;
  for (std::size_t at = 0; at < 192; ++at) all.push_back(at);
  for (const std::size_t edge : {std::size_t{4096}, std::size_t{65536}})
    for (std::size_t at = edge - 8; at < edge + 4; ++at) all.push_back(at);
  return all;
}

struct aligned_memory {
  // 64 KiB-aligned, so that offsets fall where the test says.
  alignas(65536) unsigned char bytes[65536 + 256];
};

TEST(swap_four_bytes, swaps_at_every_alignment_and_leaves_the_neighbours) {
  static aligned_memory memory;
  const unsigned char old[4] = {0x11, 0x22, 0x33, 0x44};
  const unsigned char right[4] = {0xA1, 0xB2, 0xC3, 0xD4};
  for (const std::size_t at : offsets()) {
    SCOPED_TRACE(at);
    for (std::size_t i = 0; i < sizeof memory.bytes; ++i) memory.bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    std::vector<unsigned char> around(memory.bytes + at - (at >= 16 ? 16 : at), memory.bytes + at + 20);
    std::memcpy(memory.bytes + at, old, 4);

    // Bytes that differ from the old ones in any position: nothing changes.
    for (int differs = 0; differs < 4; ++differs) {
      unsigned char other[4];
      std::memcpy(other, old, 4);
      other[differs] ^= 0x80;
      EXPECT_FALSE(swap_four_bytes(memory.bytes + at, other, right));
      EXPECT_EQ(std::memcmp(memory.bytes + at, old, 4), 0) << "differing in byte " << differs;
    }
    EXPECT_TRUE(swap_four_bytes(memory.bytes + at, old, right));
    EXPECT_EQ(std::memcmp(memory.bytes + at, right, 4), 0);
    std::memcpy(memory.bytes + at, around.data() + (at >= 16 ? 16 : at), 4);
    EXPECT_EQ(std::vector<unsigned char>(memory.bytes + at - (at >= 16 ? 16 : at), memory.bytes + at + 20), around)
        << "a byte beside the four changed";
  }
}

// Another program may write a byte beside the four at the very moment of a
// swap: the swap takes the whole word, so it must not undo that write. One
// thread counts up a neighbour in the same word (or a byte of the second
// word, for four bytes in two) while the other swaps the four back and forth.
TEST(swap_four_bytes, a_write_beside_the_four_during_swaps_is_never_lost) {
  static aligned_memory memory;
  const unsigned char old[4] = {0x11, 0x22, 0x33, 0x44};
  const unsigned char right[4] = {0xA1, 0xB2, 0xC3, 0xD4};
  constexpr int counts = 20000;
  for (const std::size_t at : {std::size_t{2}, std::size_t{5}, std::size_t{62}, std::size_t{4094}}) {
    // The neighbour: right after the four when they end inside a word, else
    // right before them.
    const std::size_t neighbour = (at + 4) % 8 != 0 ? at + 4 : at - 1;
    SCOPED_TRACE(at);
    std::memset(memory.bytes, 0, sizeof memory.bytes);
    std::memcpy(memory.bytes + at, old, 4);
    std::atomic<bool> done{false};
    std::thread counter([&] {
      for (int i = 0; i < counts; ++i) __atomic_fetch_add(&memory.bytes[neighbour], 1, __ATOMIC_RELAXED);
      done = true;
    });
    bool now_right = false;
    while (!done) {
      ASSERT_TRUE(swap_four_bytes(memory.bytes + at, now_right ? right : old, now_right ? old : right));
      now_right = !now_right;
    }
    counter.join();
    EXPECT_EQ(memory.bytes[neighbour], static_cast<unsigned char>(counts)) << "a count was lost";
    EXPECT_EQ(std::memcmp(memory.bytes + at, now_right ? right : old, 4), 0);
  }
}

}  // namespace
