// SPDX-License-Identifier: MIT
#include "flac_frame.h"

#include <array>

namespace {

// Proves a FLAC frame by its structure and its two checksums. The CRC tables are built at compile
// time, one entry per byte value, and the CRC functions then take one lookup per byte, starting
// from 0. The header has no length field, so its size is worked out from its codes and the lead
// byte of its number. The whole-frame check needs that size first, to find the CRC-8 byte, and
// then compares both checksums.
constexpr std::array<std::uint8_t, 256> make_crc8_table() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i;
    // Bits shifted out above bit 7 stay in `c`, but only bit 7 is tested and the cast below drops
    // the rest.
    for (int k = 0; k < 8; ++k) c = (c & 0x80U) != 0 ? (c << 1) ^ 0x07U : c << 1;
    table[i] = static_cast<std::uint8_t>(c);
  }
  return table;
}
constexpr std::array<std::uint16_t, 256> make_crc16_table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i << 8;
    for (int k = 0; k < 8; ++k) c = (c & 0x8000U) != 0 ? (c << 1) ^ 0x8005U : c << 1;
    table[i] = static_cast<std::uint16_t>(c);
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> crc8_table = make_crc8_table();
constexpr std::array<std::uint16_t, 256> crc16_table = make_crc16_table();

// The bytes of the UTF-8-coded number whose first byte is `lead`, 0 for a
// byte that begins none.
std::size_t number_size(unsigned char lead) {
  if ((lead & 0x80U) == 0) return 1;
  // Without the test for 0xFF the count below would reach 8, a length this coding does not have.
  if ((lead & 0xC0U) == 0x80U || lead == 0xFF) return 0;
  // Counts the leading one bits: 0xC2 gives 2, 0xFE gives 7.
  std::size_t ones = 0;
  while ((lead & (0x80U >> ones)) != 0) ++ones;
  return ones;  // 2 to 7
}

}  // namespace

std::uint8_t flac_crc8(const unsigned char* bytes, std::size_t size) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) crc = crc8_table[crc ^ bytes[i]];
  return crc;
}

std::uint16_t flac_crc16(const unsigned char* bytes, std::size_t size) {
  unsigned crc = 0;
  for (std::size_t i = 0; i < size; ++i) crc = ((crc << 8) ^ crc16_table[((crc >> 8) ^ bytes[i]) & 0xFFU]) & 0xFFFFU;
  return static_cast<std::uint16_t>(crc);
}

std::size_t flac_frame_header_size(const unsigned char* frame, std::size_t size) {
  // Five bytes are needed to read as far as the number's lead byte.
  if (size < 5 || frame[0] != 0xFF || (frame[1] & 0xFEU) != 0xF8U) return 0;
  const unsigned block_code = frame[2] >> 4;
  const unsigned rate_code = frame[2] & 0x0FU;
  // Reserved: block size code 0, sample rate code 15, sample size code 3,
  // channel codes 11 to 15, and the last bit of byte 3.
  if (block_code == 0 || rate_code == 15 || (frame[3] >> 4) > 10 || ((frame[3] >> 1) & 0x07U) == 3 ||
      (frame[3] & 0x01U) != 0)
    return 0;
  const std::size_t number = number_size(frame[4]);
  // Keeps the loop over the continuation bytes inside the `size` bytes.
  if (number == 0 || 4 + number > size) return 0;
  for (std::size_t i = 1; i < number; ++i)
    if ((frame[4 + i] & 0xC0U) != 0x80U) return 0;
  const std::size_t block_extra = block_code == 6 ? 1 : block_code == 7 ? 2 : 0;
  const std::size_t rate_extra = rate_code == 12 ? 1 : rate_code == 13 || rate_code == 14 ? 2 : 0;
  // Four fixed bytes, the number, the extras and the CRC-8: block size code 6 with a one-byte
  // number gives 4 + 1 + 1 + 0 + 1 = 7.
  const std::size_t header = 4 + number + block_extra + rate_extra + 1;
  return header <= size ? header : 0;
}

bool flac_frame_right(const unsigned char* frame, std::size_t size) {
  const std::size_t header = flac_frame_header_size(frame, size);
  // The two bytes more are the CRC-16, so the reads from the frame's end cannot overlap the
  // header.
  if (header == 0 || size < header + 2) return false;
  if (flac_crc8(frame, header - 1) != frame[header - 1]) return false;
  const unsigned stored = unsigned{frame[size - 2]} << 8 | frame[size - 1];
  return flac_crc16(frame, size - 2) == stored;
}
