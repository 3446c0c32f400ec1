// SPDX-License-Identifier: MIT
#include "crc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "cpu_probe.h"
#include "crc_reflected.h"
#include "crc_table.h"

// Every kernel against the byte-at-a-time definition.

namespace {

struct bytewise {
  static constexpr auto update = crc_update_bytewise;
  static std::uint32_t page(const unsigned char* p, std::size_t n) { return crc_page_in_two(update, p, n); }
  static bool available() { return true; }
};
struct slice16 {
  static constexpr auto update = crc_update_slice16;
  static std::uint32_t page(const unsigned char* p, std::size_t n) { return crc_page_in_two(update, p, n); }
  static bool available() { return true; }
};
struct dispatched {
  static constexpr auto update = crc_update;
  static constexpr auto page = crc_page;
  static bool available() { return true; }
};
#if BRENDLUM_X86_KERNELS
struct pclmul {
  static constexpr auto update = crc_update_pclmul;
  static std::uint32_t page(const unsigned char* p, std::size_t n) { return crc_page_in_two(update, p, n); }
  static bool available() { return cpu_has_pclmul(); }
};
struct vpclmul {
  static constexpr auto update = crc_update_vpclmul;
  static std::uint32_t page(const unsigned char* p, std::size_t n) { return crc_page_in_two(update, p, n); }
  static bool available() { return cpu_has_vpclmul(); }
};
struct vpclmul256 {
  static constexpr auto update = crc_update_vpclmul256;
  static constexpr auto page = crc_page_vpclmul256;
  static bool available() { return cpu_has_vpclmul_avx2(); }
};
using kernels = testing::Types<bytewise, slice16, dispatched, pclmul, vpclmul, vpclmul256>;
#else
using kernels = testing::Types<bytewise, slice16, dispatched>;
#endif
std::vector<unsigned char> random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> v(n);
  for (auto& b : v) b = static_cast<unsigned char>(rng());
  return v;
}

template <typename Kernel>
class crc_kernel_test : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so instructions the CPU lacks are not
    // reached.
    if (!Kernel::available()) GTEST_SKIP() << "this CPU lacks the instructions of this kernel";
  }
};
TYPED_TEST_SUITE(crc_kernel_test, kernels);

TYPED_TEST(crc_kernel_test, check_value_and_zero_bytes) {
  const char* check = "123456789";
  EXPECT_EQ(TypeParam::update(0, reinterpret_cast<const unsigned char*>(check), 9), 0x89A1897Fu);
  const std::vector<unsigned char> zeros(5000, 0);
  // From a zero register each zero byte looks up entry 0, which is 0, so the register stays 0 at
  // any length.
  for (const std::size_t n : {0u, 1u, 27u, 300u, 5000u}) EXPECT_EQ(TypeParam::update(0, zeros.data(), n), 0u) << n;
}

// Every length up to a few hundred bytes at every alignment in a cache line,
// from a nonzero register, covers the entry and exit of every loop.
TYPED_TEST(crc_kernel_test, short_runs_at_every_alignment) {
  const auto data = random_bytes(700, 1);
  std::uint32_t start = 0x9E3779B9;
  for (std::size_t align = 0; align < 64; ++align) {
    for (std::size_t n = 0; align + n <= 640; ++n) {
      // Unsigned arithmetic wraps modulo 2^32, giving a new starting register for each length and
      // alignment.
      start = start * 747796405u + 2891336453u;
      ASSERT_EQ(TypeParam::update(start, data.data() + align, n), crc_update_bytewise(start, data.data() + align, n))
          << "length " << n << ", alignment " << align;
    }
  }
}

// Lengths on both sides of each stride (16, 32, 64, 128 and 256 bytes) and its
// multiples.
TYPED_TEST(crc_kernel_test, lengths_around_every_stride) {
  const auto data = random_bytes(70000, 2);
  for (const std::size_t base : {16u, 32u, 64u, 128u, 256u, 512u, 1024u, 4096u, 65536u}) {
    for (std::size_t n = base - std::min<std::size_t>(base, 17); n <= base + 17; ++n) {
      ASSERT_EQ(TypeParam::update(0x12345678, data.data() + 3, n), crc_update_bytewise(0x12345678, data.data() + 3, n))
          << "length " << n;
    }
  }
}

TYPED_TEST(crc_kernel_test, split_runs_continue_each_other) {
  const auto data = random_bytes(9000, 3);
  const std::uint32_t whole = crc_update_bytewise(0, data.data(), data.size());
  // A cut at 63 stops one byte short of a 64-byte stride, and the second call must carry on from
  // the register the first returned.
  for (const std::size_t cut : {1u, 15u, 63u, 255u, 4000u, 8999u}) {
    EXPECT_EQ(TypeParam::update(TypeParam::update(0, data.data(), cut), data.data() + cut, data.size() - cut), whole)
        << "cut at " << cut;
  }
}

// Every size from the shortest run that holds the field to a few hundred
// bytes, where each of the kernel's loops begins and ends (32, 128 and
// their multiples, a last whole block, the last few bytes), and sizes on
// both sides of the longer strides up to the largest page, at several
// alignments, the field holding random bytes or all ones; against the
// definition: the field set to zero in a copy, then every byte (taken on
// from one size to the next).
TYPED_TEST(crc_kernel_test, page_field_counts_as_zero_at_every_size) {
  auto data = random_bytes(65307 + 64, 4);
  std::vector<std::size_t> sizes;
  for (std::size_t n = crc_page_field + 4; n <= 700; ++n) sizes.push_back(n);
  for (const std::size_t base : {1024u, 4096u, 4630u, 65280u})
    for (std::size_t n = base - 33; n <= base + 17; ++n) sizes.push_back(n);
  sizes.push_back(65307);
  for (const std::size_t align : {0u, 1u, 13u, 63u}) {
    unsigned char* const page = data.data() + align;
    for (const std::uint32_t field : {0x9E3779B9u, 0xFFFFFFFFu}) {
      for (int i = 0; i < 4; ++i) page[crc_page_field + i] = static_cast<unsigned char>(field >> (8 * i));
      std::vector<unsigned char> zeroed(page, page + sizes.back());
      std::memset(zeroed.data() + crc_page_field, 0, 4);
      std::uint32_t expected = 0;
      std::size_t done = 0;
      for (const std::size_t n : sizes) {
        expected = crc_update_bytewise(expected, zeroed.data() + done, n - done);
        done = n;
        ASSERT_EQ(TypeParam::page(page, n), expected) << "size " << n << ", alignment " << align;
      }
    }
  }
}

TEST(crc_dispatch, picks_the_widest_kernel_the_cpu_has) {
  const std::string name = crc_kernel_name();
  const cpu_features cpu = probe_cpu();
  EXPECT_EQ(name, crc_kernel_name_for(cpu));
  // Each wider kernel needs the narrower instructions too.
  EXPECT_TRUE(cpu.pclmul || !(cpu.vpclmul_avx2 || cpu.vpclmul_avx512));
  std::printf("checksum kernel in use: %s\n", name.c_str());
}

// Every set of features, whether or not this CPU has it.
TEST(crc_dispatch, kernel_for_each_feature_set) {
  struct choice {
    cpu_features cpu;
    const char* kernel;
  };
  const choice choices[] = {
      {{false, false, false}, "slice16"}, {{true, false, false}, "pclmul"}, {{true, true, false}, "vpclmul256"},
      {{true, false, true}, "vpclmul"},   {{true, true, true}, "vpclmul"},  {{false, true, false}, "vpclmul256"},
      {{false, false, true}, "vpclmul"},  {{false, true, true}, "vpclmul"},
  };
  for (const choice& c : choices) {
    const std::string expected = BRENDLUM_X86_KERNELS ? c.kernel : "slice16";
    EXPECT_EQ(crc_kernel_name_for(c.cpu), expected)
        << "pclmul " << c.cpu.pclmul << ", avx2 " << c.cpu.vpclmul_avx2 << ", avx512 " << c.cpu.vpclmul_avx512;
  }
}

// zlib's CRC-32, for the pages of programs that take it for Ogg's: its check
// value, and a run split in two as one.
TEST(crc_reflected, check_value_and_runs_that_continue) {
  const auto* digits = reinterpret_cast<const unsigned char*>("123456789");
  EXPECT_EQ(crc32_reflected(0, digits, 9), 0xCBF43926U);
  EXPECT_EQ(crc32_reflected(crc32_reflected(0, digits, 4), digits + 4, 5), 0xCBF43926U);
  EXPECT_EQ(crc32_reflected(0, digits, 0), 0U);
}

}  // namespace
