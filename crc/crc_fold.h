// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "crc_table.h"

// Folding, for the carry-less multiply kernels.
//
// Read sixteen bytes as one polynomial of degree below 128, first byte
// highest. The checksum of a message M is M * x^32 mod G, so any value
// congruent to M modulo G serves as well as M. When a block B follows the
// message, M becomes M * x^128 + B. Split a 128-bit stand-in X for M into
// halves, X = H * x^64 + L; then
//     X * x^D = H * x^(D+64) + L * x^D
// and with the two constants k_hi = x^(D+64) mod G and k_lo = x^D mod G, each
// below x^32, the products H * k_hi and L * k_lo are below x^96: two
// carry-less multiplications move X forward by D bits and leave a 128-bit
// value congruent to it, to which the block D bits on is added.
//
// At the end the stand-in is written out as sixteen bytes, first byte
// highest, and their checksum from a register of zero is the checksum of
// everything it stands for.

// x^n mod G, a polynomial below x^32.
consteval std::uint64_t x_pow_mod(unsigned n) {
  std::uint32_t r = 1;
  for (unsigned i = 0; i < n; ++i) r = (r & 0x80000000u) != 0 ? (r << 1) ^ crc_generator : r << 1;
  return r;
}

// The generator with its x^32 term, for Barrett's reduction.
inline constexpr std::uint64_t crc_generator_full = (std::uint64_t{1} << 32) | crc_generator;

// floor(x^64 / G), a polynomial of degree 32: long division, one dividend
// bit at a time from x^64 down; wherever the remainder reaches x^32 with the
// bit for x^n just taken in, G times x^n is subtracted and x^n is a term of
// the quotient.
consteval std::uint64_t x64_over_generator() {
  std::uint64_t quotient = 0;
  std::uint64_t remainder = 0;
  for (int power = 64; power >= 0; --power) {
    remainder = (remainder << 1) | (power == 64 ? 1u : 0u);
    if ((remainder >> 32) != 0) {
      remainder ^= crc_generator_full;
      quotient |= std::uint64_t{1} << power;
    }
  }
  return quotient;
}

static_assert(x64_over_generator() == 0x104D101DFu);
