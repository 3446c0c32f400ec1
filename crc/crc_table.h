// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

// The page checksum is a CRC-32 taken most significant bit first: the bytes
// are the coefficients of a polynomial over GF(2), the first byte's top bit
// the highest power, and the checksum is that polynomial times x^32, modulo
// the generator x^32 + x^26 + x^23 + x^22 + x^16 + x^12 + x^11 + x^10 + x^8 +
// x^7 + x^5 + x^4 + x^2 + x + 1 (0x04C11DB7 without its x^32 term).
//
// A 32-bit register holds the remainder so far. Taking one more byte b means
// multiplying the register by x^8 and adding b times x^32; only the top byte
// of the register, added to b, is carried past x^31, so the step is
//     register = (register << 8) ^ crc_table[(register >> 24) ^ b]
// where entry i is i times x^32 reduced modulo the generator: i in the top
// byte, shifted left one bit at a time, the generator added after every shift
// whose outgoing bit was 1.

inline constexpr std::uint32_t crc_generator = 0x04C11DB7;

consteval std::uint32_t crc_of_top_byte(std::uint32_t i) {
  std::uint32_t r = i << 24;
  for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) != 0 ? (r << 1) ^ crc_generator : r << 1;
  return r;
}

consteval std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) table[i] = crc_of_top_byte(i);
  return table;
}

inline constexpr std::array<std::uint32_t, 256> crc_table = make_crc_table();

static_assert(crc_table[0] == 0x00000000);
static_assert(crc_table[1] == 0x04C11DB7);
static_assert(crc_table[2] == 0x09823B6E);
static_assert(crc_table[3] == 0x0D4326D9);
static_assert(crc_table[255] == 0xB1F740B4);
