// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// A FLAC frame's own checks: the CRC-8 that ends its header and the CRC-16
// that ends the frame. In Ogg, each audio packet of a FLAC stream is one
// frame, so a flipped bit inside a frame shows in one of the two.
//
// The header: sync code 0xFFF8 (fixed block size) or 0xFFF9 (variable), a
// byte of block size and sample rate codes, a byte of channels and sample
// size, the frame or sample number in UTF-8's coding (1 to 7 bytes), the
// block size in 1 or 2 bytes more where its code is 6 or 7, the sample
// rate in 1 or 2 bytes more where its code is 12, 13 or 14, and the CRC-8
// (x^8 + x^2 + x + 1) of all that. The CRC-16 (x^16 + x^15 + x^2 + 1)
// covers the whole frame up to its last two bytes, which hold it, the most
// significant first.

std::uint8_t flac_crc8(const unsigned char* bytes, std::size_t size);
std::uint16_t flac_crc16(const unsigned char* bytes, std::size_t size);

// The bytes of the frame header at `frame`, of which `size` are in hand,
// the CRC-8 byte counted; 0 when they are no frame header (no sync code, a
// reserved code, a number badly coded, or too few bytes).
std::size_t flac_frame_header_size(const unsigned char* frame, std::size_t size);

// Whether the `size` bytes at `frame` are a frame whose CRC-8 and CRC-16
// are both right.
bool flac_frame_right(const unsigned char* frame, std::size_t size);
