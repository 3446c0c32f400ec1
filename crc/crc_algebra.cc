// SPDX-License-Identifier: MIT
#include "crc_algebra.h"

#include <array>

#include "cpu_probe.h"
#include "crc_table.h"

namespace {

// v * x mod P: a shift, and P's lower terms added back when x^32 falls out.
constexpr std::uint32_t times_x(std::uint32_t v) { return (v & 0x80000000u) != 0 ? (v << 1) ^ crc_generator : v << 1; }

// v * x^-1 mod P. P = x * Q + 1 for Q = (P - 1) / x, so x * Q = 1 mod P and
// x^-1 = Q. Without a constant term v divides by x as it is; with one, v + P
// (the same value mod P) has none, and (v + P) / x is v's lower terms with
// P's, shifted, plus x^31 from P's x^32.
constexpr std::uint32_t over_x(std::uint32_t v) {
  return (v & 1u) != 0 ? ((v ^ crc_generator) >> 1) | 0x80000000u : v >> 1;
}

// Multiplying by a fixed polynomial c is linear in the other factor, so it
// goes a byte at a time through four tables: entry [j][b] is (b * x^(8j)) * c
// mod P. Being linear, each entry is the sum of those of b's bits: only the
// eight of single bits are multiplied, and each other entry is that of b
// without its lowest bit plus that of the bit.
struct multiplier {
  std::array<std::array<std::uint32_t, 256>, 4> by_byte;
};

multiplier make_multiplier(std::uint32_t c) {
  multiplier m{};
  for (std::uint32_t j = 0; j < 4; ++j) {
    std::array<std::uint32_t, 256>& table = m.by_byte[j];
    for (std::uint32_t bit = 1; bit < 256; bit <<= 1) table[bit] = crc_multiply(bit << (8 * j), c);
    for (std::uint32_t b = 3; b < 256; ++b) {
      const std::uint32_t lowest = b & (0u - b);
      if (lowest != b) table[b] = table[b ^ lowest] ^ table[lowest];
    }
  }
  return m;
}

std::uint32_t apply(const multiplier& m, std::uint32_t v) {
  return m.by_byte[0][v & 0xFF] ^ m.by_byte[1][(v >> 8) & 0xFF] ^ m.by_byte[2][(v >> 16) & 0xFF] ^
         m.by_byte[3][v >> 24];
}

// x^-(2^i) for each bit i of a shift.
constexpr int shift_bits = 20;
struct shift_tables {
  std::array<multiplier, shift_bits> by_bit;
};

shift_tables make_shift_tables() {
  shift_tables t{};
  std::uint32_t inverse_power = over_x(1);  // x^-1
  for (int i = 0; i < shift_bits; ++i) {
    t.by_bit[static_cast<std::size_t>(i)] = make_multiplier(inverse_power);
    inverse_power = crc_multiply(inverse_power, inverse_power);
  }
  return t;
}

const shift_tables& shifts() {
  static const shift_tables tables = make_shift_tables();
  return tables;
}

// The baby steps: x^j for j below 2^14, found by value in an open-addressed
// table twice their number. x^j is never 0, which marks a free slot.
constexpr std::uint32_t baby_bits = 14;
constexpr std::uint32_t baby_steps = std::uint32_t{1} << baby_bits;
constexpr std::uint32_t baby_slots = baby_steps * 2;

struct baby_table {
  std::array<std::uint32_t, baby_slots> power;
  std::array<std::uint16_t, baby_slots> exponent;
  multiplier giant;  // times x^-(2^14)
};

std::uint32_t slot_of(std::uint32_t value) { return (value * 0x9E3779B1u) >> (32 - (baby_bits + 1)); }

baby_table make_baby_table() {
  baby_table t{};
  std::uint32_t power = 1;
  for (std::uint32_t j = 0; j < baby_steps; ++j, power = times_x(power)) {
    std::uint32_t slot = slot_of(power);
    while (t.power[slot] != 0) slot = (slot + 1) % baby_slots;
    t.power[slot] = power;
    t.exponent[slot] = static_cast<std::uint16_t>(j);
  }
  t.giant = shifts().by_bit[baby_bits];
  return t;
}

const baby_table& babies() {
  static const baby_table table = make_baby_table();
  return table;
}

// The j below 2^14 with x^j = value, if any.
std::optional<std::uint32_t> baby_step_of(const baby_table& t, std::uint32_t value) {
  for (std::uint32_t slot = slot_of(value); t.power[slot] != 0; slot = (slot + 1) % baby_slots) {
    if (t.power[slot] == value) return t.exponent[slot];
  }
  return std::nullopt;
}

}  // namespace

std::uint32_t crc_multiply(std::uint32_t a, std::uint32_t b) {
  // Horner's rule over b's bits, from the top: r = r * x + bit * a.
  std::uint32_t r = 0;
  for (int bit = 31; bit >= 0; --bit) {
    r = times_x(r);
    if (((b >> bit) & 1u) != 0) r ^= a;
  }
  return r;
}

std::uint32_t crc_x_power(std::uint64_t n) {
  // Square and multiply, from x^1.
  std::uint32_t result = 1;
  std::uint32_t square = 2;  // x
  for (; n != 0; n >>= 1, square = crc_multiply(square, square)) {
    if ((n & 1u) != 0) result = crc_multiply(result, square);
  }
  return result;
}

std::uint32_t crc_divide_by_x_power(std::uint32_t value, std::uint32_t n) {
#if BRENDLUM_X86_KERNELS
  static const bool pclmul = cpu_has_pclmul();
  if (pclmul) return crc_divide_by_x_power_pclmul(value, n);
#endif
  return crc_divide_by_x_power_tables(value, n);
}

std::uint32_t crc_divide_by_x_power_tables(std::uint32_t value, std::uint32_t n) {
  const shift_tables& t = shifts();
  for (std::size_t i = 0; n != 0; ++i, n >>= 1) {
    if ((n & 1u) != 0) value = apply(t.by_bit[i], value);
  }
  return value;
}

std::optional<std::uint32_t> crc_flipped_bit(std::uint32_t difference, std::uint32_t bits) {
  if (difference == 0 || bits == 0) return std::nullopt;
  // Bit k moves the checksum by x^(32 + k): look for x^k = difference *
  // x^-32, as x^(i * 2^14 + j), one giant step of x^-(2^14) at a time.
  const baby_table& t = babies();
  std::uint32_t rest = crc_divide_by_x_power(difference, 32);
  for (std::uint32_t giant = 0; giant < bits; giant += baby_steps, rest = apply(t.giant, rest)) {
    if (const std::optional<std::uint32_t> j = baby_step_of(t, rest)) {
      const std::uint32_t k = giant + *j;
      if (k < bits) return k;
      return std::nullopt;
    }
  }
  return std::nullopt;
}
