// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Ogg pages made to order for the tests. Bytes are held in std::string.

// A page with the given lacing values (each 0 to 255) and a body of
// pseudo-random bytes drawn from `seed`, carrying its right checksum.
std::string make_page(const std::vector<int>& lacing, std::uint32_t serial = 1, std::uint32_t sequence = 0,
                      std::uint32_t seed = 1);

// The same page with one byte of its checksum changed.
std::string spoil_checksum(std::string page, int byte = 0);

// The checksum of a run of bytes, one byte at a time from the table.
std::uint32_t reference_crc(const std::string& bytes);

// The checksum bytes 22 to 25 of the page starting at `offset`.
std::uint32_t stored_crc(const std::string& file, std::size_t offset = 0);

// A page as it lies in a file: its first byte and its size.
struct page_span {
  std::size_t start;
  std::size_t size;
};

// The pages a file holds whole, in the order a walk meets them: one after
// the other from the first byte, up to the first start without "OggS" or the
// first page the file does not hold to its end.
std::vector<page_span> whole_pages(const std::string& file);

// "%8.8X" of a value.
std::string hex8(std::uint32_t value);
