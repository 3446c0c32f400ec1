// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// The other CRC-32, the one of zlib, PNG and Ethernet: the same generator
// reflected (0xEDB88320), the register starting at all ones, inverted at the
// end. Some programs that write Ogg pages take it for the page checksum,
// which it is not; brendlum-check knows their pages by it. One table lookup a
// byte: it runs only while every page of a file may carry it.
//
// Continues `crc` (0 for a start) over `size` bytes at `data`; "123456789"
// gives 0xCBF43926.
std::uint32_t crc32_reflected(std::uint32_t crc, const unsigned char* data, std::size_t size);
