// SPDX-License-Identifier: MIT
#include "crc_reflected.h"

#include <array>

namespace {

// Computes a CRC-32 low bit first, with one lookup a byte in a table, built at compile time, of
// each byte value after eight shifts.
constexpr std::array<std::uint32_t, 256> reflected_table = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i;
    for (int bit = 0; bit < 8; ++bit) r = (r & 1) != 0 ? (r >> 1) ^ 0xEDB88320U : r >> 1;
    table[i] = r;
  }
  return table;
}();

}  // namespace

std::uint32_t crc32_reflected(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  // Undoes the inversion that ended an earlier call, so runs chain and size 0 gives back crc
  // unchanged.
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ reflected_table[(crc ^ data[i]) & 0xFF];
  return ~crc;
}
