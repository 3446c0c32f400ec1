// SPDX-License-Identifier: MIT
#include "crc_algebra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "cpu_probe.h"
#include "crc.h"

// The algebra against the checksum itself: real runs of bytes, changed, and
// what their checksums' difference is said to mean.

namespace {

std::vector<unsigned char> random_bytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> bytes(size);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

std::uint32_t checksum(const std::vector<unsigned char>& bytes) {
  return crc_update_bytewise(0, bytes.data(), bytes.size());
}

TEST(crc_algebra, powers_of_x_are_the_checksums_of_single_bits) {
  EXPECT_EQ(crc_x_power(0), 1u);
  EXPECT_EQ(crc_x_power(31), 0x80000000u);
  EXPECT_EQ(crc_x_power(32), 0x04C11DB7u);
  // A run of n bytes with only its last byte's lowest bit set is x^0 times
  // x^32; with its first byte's top bit, x^(8n - 1) times x^32.
  for (const std::size_t n : {1u, 4u, 27u, 4096u, 65307u}) {
    std::vector<unsigned char> bytes(n, 0);
    bytes.back() = 1;
    EXPECT_EQ(checksum(bytes), crc_x_power(32)) << n;
    bytes.back() = 0;
    bytes.front() = 0x80;
    EXPECT_EQ(checksum(bytes), crc_x_power(32 + 8 * n - 1)) << n;
  }
  EXPECT_EQ(crc_multiply(crc_x_power(1000), crc_x_power(234)), crc_x_power(1234));
}

// Dividing by a power of x, each way this CPU has, and the way the CPU is
// given.
struct division {
  const char* name;
  std::uint32_t (*divide)(std::uint32_t, std::uint32_t);
};

std::vector<division> divisions() {
  std::vector<division> all = {{"dispatched", crc_divide_by_x_power}, {"tables", crc_divide_by_x_power_tables}};
#if BRENDLUM_X86_KERNELS
  if (cpu_has_pclmul()) all.push_back({"pclmul", crc_divide_by_x_power_pclmul});
#endif
  return all;
}

// On both sides of the carry-less way's split of n at 1,024, and of the
// table ways' bits.
TEST(crc_algebra, dividing_undoes_multiplying) {
  std::mt19937 random(7);
  for (const division& d : divisions()) {
    for (const std::uint32_t n : {0u, 1u, 8u, 32u, 255u, 256u, 1023u, 1024u, 1025u, 2047u, 16383u, 16384u, 522487u,
                                  crc_most_shift - 1024, crc_most_shift}) {
      const std::uint32_t value = random();
      EXPECT_EQ(d.divide(crc_multiply(value, crc_x_power(n)), n), value) << d.name << " " << n;
      EXPECT_EQ(d.divide(crc_x_power(n), n), 1u) << d.name << " " << n;
    }
  }
}

// A change of four bytes anywhere in a run is found again from the
// difference of the checksums alone.
TEST(crc_algebra, a_change_of_four_bytes_is_solved_from_the_difference) {
  std::mt19937 random(11);
  for (const std::size_t size : {4u, 27u, 1000u, 65307u}) {
    const std::vector<unsigned char> before = random_bytes(size, static_cast<std::uint32_t>(size));
    for (const std::size_t at : {std::size_t{0}, size / 2 - std::min<std::size_t>(size / 2, 2), size - 4}) {
      std::vector<unsigned char> after = before;
      const std::uint32_t change = random() | 1u;
      for (std::size_t i = 0; i < 4; ++i) after[at + i] ^= static_cast<unsigned char>(change >> (24 - 8 * i));
      const std::uint32_t difference = checksum(before) ^ checksum(after);
      const auto bits_after = static_cast<std::uint32_t>(8 * (size - at - 4));
      for (const division& d : divisions())
        EXPECT_EQ(d.divide(difference, 32 + bits_after), change) << d.name << " " << size << " " << at;
    }
  }
}

TEST(crc_algebra, a_flipped_bit_is_found_on_both_sides_of_every_giant_step) {
  const std::size_t size = 65307;  // the largest page
  const std::vector<unsigned char> before = random_bytes(size, 3);
  const std::uint32_t bits = 8 * size;
  for (const std::uint32_t k : {0u, 1u, 7u, 8u, 16383u, 16384u, 16385u, 32767u, 32768u, 500000u, bits - 1}) {
    std::vector<unsigned char> after = before;
    after[size - 1 - k / 8] ^= static_cast<unsigned char>(1u << (k % 8));
    const std::uint32_t difference = checksum(before) ^ checksum(after);
    EXPECT_EQ(crc_flipped_bit(difference, bits), k) << k;
    // Beyond a shorter run the same bit is no answer.
    EXPECT_EQ(crc_flipped_bit(difference, k), std::nullopt) << k;
  }
  EXPECT_EQ(crc_flipped_bit(0, bits), std::nullopt);
}

// Two bits flipped, or any other change, is never taken for one: no two
// powers x^(32 + k) for k within a largest page are the same, and a
// difference that is none of them finds none.
TEST(crc_algebra, a_difference_that_is_no_single_bit_finds_none) {
  const std::uint32_t bits = 8 * 65307;
  std::vector<std::uint32_t> powers;
  powers.reserve(bits);
  for (std::uint32_t k = 0, power = crc_x_power(32); k < bits; ++k) {
    powers.push_back(power);
    power = crc_multiply(power, 2);
  }
  std::sort(powers.begin(), powers.end());
  EXPECT_EQ(std::adjacent_find(powers.begin(), powers.end()), powers.end());

  std::mt19937 random(5);
  int found = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t difference = random();
    const std::optional<std::uint32_t> k = crc_flipped_bit(difference, bits);
    if (!k) continue;
    ++found;
    EXPECT_EQ(crc_x_power(32 + *k), difference);
    EXPECT_TRUE(std::binary_search(powers.begin(), powers.end(), difference));
  }
  // 522,456 of 2^32 values are single bits: about 2.4 in 20,000.
  EXPECT_LE(found, 15);
}

}  // namespace
