// SPDX-License-Identifier: MIT
#include <immintrin.h>

#include <array>

#include "crc_algebra.h"
#include "crc_fold.h"

// Dividing by a power of x with carry-less multiplication: x^-n is the
// product of x^-(n mod 1024) and x^-(1024 * floor(n / 1024)), each from a
// table of 1,024 (12 KiB for both, made on first use), where the tables take
// a few dozen lookups.
//
// value * x^-n is taken in one go rather than as two products each reduced:
// value times the first factor, L, is below x^63, A = A_hi * x^32 + A_lo;
// A times the second, H, is A_hi * (H * x^32 mod G) + A_lo * H modulo G, two
// products below x^63 that are made side by side from a second table of
// H * x^32, and their sum is reduced once, by Barrett's reduction. The CPU
// so waits on four multiplications one after the other, not six.

namespace {

inline __m128i product(std::uint32_t a, std::uint32_t b) {
  return _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)), 0x00);
}

// p, below x^64, reduced modulo G: floor(p / x^32) * floor(x^64 / G) gives
// the quotient's top terms, and that quotient times G, added to p, leaves
// the remainder in the low 32 bits.
std::uint32_t reduce(__m128i p) {
  const __m128i barrett =
      _mm_set_epi64x(static_cast<long long>(crc_generator_full), static_cast<long long>(x64_over_generator()));
  __m128i t = _mm_clmulepi64_si128(_mm_srli_epi64(p, 32), barrett, 0x00);
  t = _mm_clmulepi64_si128(_mm_srli_epi64(t, 32), barrett, 0x10);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_xor_si128(p, t)));
}

// a * b mod G.
std::uint32_t multiply(std::uint32_t a, std::uint32_t b) { return reduce(product(a, b)); }

constexpr std::uint32_t low_bits = 10;
constexpr std::size_t table_size = std::size_t{1} << low_bits;
static_assert(crc_most_shift < table_size * table_size);

struct inverse_powers {
  std::array<std::uint32_t, table_size> low;  // x^-j
  // x^-(1024 j), and that times x^32, side by side.
  std::array<std::array<std::uint32_t, 2>, table_size> high;
};

inverse_powers make_inverse_powers() {
  inverse_powers p{};
  const std::uint32_t over_x = crc_divide_by_x_power_tables(1, 1);
  const std::uint32_t over_x_1024 = crc_divide_by_x_power_tables(1, table_size);
  const auto x32 = static_cast<std::uint32_t>(x_pow_mod(32));
  p.low[0] = 1;
  p.high[0] = {1, x32};
  for (std::size_t j = 1; j < table_size; ++j) {
    p.low[j] = multiply(p.low[j - 1], over_x);
    const std::uint32_t high = multiply(p.high[j - 1][0], over_x_1024);
    p.high[j] = {high, multiply(high, x32)};
  }
  return p;
}

}  // namespace

std::uint32_t crc_divide_by_x_power_pclmul(std::uint32_t value, std::uint32_t n) {
  static const inverse_powers powers = make_inverse_powers();
  const std::array<std::uint32_t, 2>& high = powers.high[n / table_size];
  const __m128i a = product(value, powers.low[n % table_size]);
  const __m128i h = _mm_set_epi64x(static_cast<long long>(high[1]), static_cast<long long>(high[0]));
  const __m128i a_lo = _mm_and_si128(a, _mm_set_epi64x(0, 0xFFFFFFFF));
  const __m128i a_hi = _mm_srli_epi64(a, 32);
  return reduce(_mm_xor_si128(_mm_clmulepi64_si128(a_lo, h, 0x00), _mm_clmulepi64_si128(a_hi, h, 0x10)));
}
