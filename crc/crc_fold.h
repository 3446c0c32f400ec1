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
