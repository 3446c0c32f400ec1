// SPDX-License-Identifier: MIT
#include <array>

#include "crc.h"
#include "crc_table.h"

// Slicing by sixteen. Table k holds, for every byte value, the checksum of
// that byte followed by k zero bytes. Since the checksum is linear, sixteen
// bytes can be taken at once: the register is added to the first four, and
// the remainder of the block is the sum of one lookup per byte, each in the
// table for the number of bytes that follow it in the block.

namespace {

using slice_tables = std::array<std::array<std::uint32_t, 256>, 16>;

consteval slice_tables make_slice_tables() {
  slice_tables t{};
  t[0] = crc_table;
  for (std::size_t k = 1; k < 16; ++k)
    for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] << 8) ^ crc_table[t[k - 1][i] >> 24];
  return t;
}

constexpr slice_tables slice = make_slice_tables();

inline std::uint32_t load_be32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

}  // namespace

std::uint32_t crc_update_slice16(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  while (size >= 16) {
    const std::uint32_t r = crc ^ load_be32(data);
    crc = slice[15][r >> 24] ^ slice[14][(r >> 16) & 0xFF] ^ slice[13][(r >> 8) & 0xFF] ^ slice[12][r & 0xFF] ^
          slice[11][data[4]] ^ slice[10][data[5]] ^ slice[9][data[6]] ^ slice[8][data[7]] ^ slice[7][data[8]] ^
          slice[6][data[9]] ^ slice[5][data[10]] ^ slice[4][data[11]] ^ slice[3][data[12]] ^ slice[2][data[13]] ^
          slice[1][data[14]] ^ slice[0][data[15]];
    data += 16;
    size -= 16;
  }
  for (std::size_t i = 0; i < size; ++i) crc = (crc << 8) ^ crc_table[(crc >> 24) ^ data[i]];
  return crc;
}
