// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// An Ogg page (RFC 3533) is a 27-byte header, a segment table and a body.
// Offsets count from the page's first byte; values are little-endian.
//
//    0   4  capture pattern "OggS"
//    4  18  version, header type, granule position, serial and sequence number
//   22   4  checksum
//   26   1  segment count n
//   27   n  segment table: n lacing values, whose sum is the body's size
//   27+n    body
//
// The checksum is the CRC-32 of the whole page with its own four bytes set to
// zero: generator 0x04C11DB7, initial value 0, no final XOR, no reflection.

inline constexpr int page_fixed_header_size = 27;
inline constexpr int page_crc_offset = 22;
inline constexpr int page_segment_count_offset = 26;
inline constexpr int page_max_size = 27 + 255 + 255 * 255;  // 65,307 bytes

// One page lying in a caller's buffer. It owns nothing.
struct page_view {
  unsigned char* header;     // first byte of the page
  std::int32_t header_size;  // 27 + n
  unsigned char* body;       // first byte after the segment table
  std::int32_t body_size;    // sum of the lacing values
};

// Computes the page's checksum and stores it in header bytes 22 to 25.
// Does nothing when given no page.
void write_page_crc(page_view* page);

// The checksum of the `size` bytes of a page at `page` (its first byte),
// whatever its checksum bytes hold: they count as zero. It writes nothing.
std::uint32_t page_checksum(const unsigned char* page, std::size_t size);

// The granule position, bytes 6 to 13: 0 on a page that holds nothing but
// the headers of its stream.
inline constexpr int page_granule_offset = 6;

// The four bytes at p as an unsigned little-endian value.
inline std::uint32_t load_le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Stores `value` in the four bytes at p, least significant first.
inline void store_le32(unsigned char* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}
