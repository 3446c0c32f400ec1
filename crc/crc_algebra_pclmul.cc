// SPDX-License-Identifier: MIT
#include <immintrin.h>

#include <array>

#include "crc_algebra.h"
#include "crc_fold.h"

// Dividing by a power of x with carry-less multiplication: x^-n is the
// product of x^-(n mod 1024) and x^-(1024 * floor(n / 1024)), each from a
// table of 1,024 (8 KiB for both, made on first use), and value * x^-n two
// products of 32 by 32 bits, each reduced by Barrett's reduction, where the
// tables take a few dozen lookups.

namespace {

// a * b, below x^63, reduced modulo G: floor(p / x^32) * floor(x^64 / G)
// gives the quotient's top terms, and that quotient times G, added to p,
// leaves the remainder in the low 32 bits.
std::uint32_t multiply(std::uint32_t a, std::uint32_t b) {
  const __m128i product =
      _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)), 0x00);
  const __m128i barrett =
      _mm_set_epi64x(static_cast<long long>(crc_generator_full), static_cast<long long>(x64_over_generator()));
  __m128i t = _mm_clmulepi64_si128(_mm_srli_epi64(product, 32), barrett, 0x00);
  t = _mm_clmulepi64_si128(_mm_srli_epi64(t, 32), barrett, 0x10);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_xor_si128(product, t)));
}

constexpr std::uint32_t low_bits = 10;
constexpr std::size_t table_size = std::size_t{1} << low_bits;
static_assert(crc_most_shift < table_size * table_size);

struct inverse_powers {
  std::array<std::uint32_t, table_size> low;   // x^-j
  std::array<std::uint32_t, table_size> high;  // x^-(1024 j)
};

inverse_powers make_inverse_powers() {
  inverse_powers p{};
  const std::uint32_t over_x = crc_divide_by_x_power_tables(1, 1);
  const std::uint32_t over_x_1024 = crc_divide_by_x_power_tables(1, table_size);
  p.low[0] = 1;
  p.high[0] = 1;
  for (std::size_t j = 1; j < table_size; ++j) {
    p.low[j] = multiply(p.low[j - 1], over_x);
    p.high[j] = multiply(p.high[j - 1], over_x_1024);
  }
  return p;
}

}  // namespace

std::uint32_t crc_divide_by_x_power_pclmul(std::uint32_t value, std::uint32_t n) {
  static const inverse_powers powers = make_inverse_powers();
  return multiply(value, multiply(powers.low[n % table_size], powers.high[n / table_size]));
}
