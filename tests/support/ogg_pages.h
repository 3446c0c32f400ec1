// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Ogg pages made to order for the tests. Bytes are held in std::string.

// A page with the given lacing values (each 0 to 255) and a body of
// pseudo-random bytes drawn from `seed`, carrying its right checksum. It is
// the first page of its stream when `sequence` is 0; a `granule` position of
// 0 marks a page of stream headers alone.
std::string make_page(const std::vector<int>& lacing, std::uint32_t serial = 1, std::uint32_t sequence = 0,
                      std::uint32_t seed = 1, std::uint64_t granule = 0);

// The same page marked as the last of its stream (flag 0x04), with its
// checksum right: a file whose streams all end so is whole.
std::string last_of_stream(std::string page);

// A page of exactly `size` bytes (27 to 65,307), as make_page makes it.
std::string page_of_size(std::size_t size, std::uint32_t serial = 1, std::uint32_t sequence = 0,
                         std::uint32_t seed = 1);
// The lacing values of a page of `size` bytes: all 255 but the last, which
// takes the rest.
std::vector<int> lacing_of_size(std::size_t size);

// The same page with one byte of its checksum changed, or each of `bytes`
// (0 to 3).
std::string spoil_checksum(std::string page, int byte = 0);
std::string spoil_checksum(std::string page, std::initializer_list<int> bytes);

// `file` with the right checksum in each page it holds whole (see
// whole_pages), whatever its bytes are.
std::string with_right_checksums(std::string file);

// The checksum of a run of bytes, one byte at a time from the table.
std::uint32_t reference_crc(const std::string& bytes);

// The checksum that the page of `size` bytes at `offset` in `file` ought to
// carry: that of its bytes with its own four checksum bytes taken as zero.
std::uint32_t right_crc(const std::string& file, std::size_t offset, std::size_t size);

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
// Those of whole_pages that the walk that mends takes: up to a wrong page
// inside which a whole page with a right checksum begins, and after which
// no page starts (it is cut), if there is one.
std::vector<page_span> pages_mended(const std::string& file);

// "%8.8X" of a value.
std::string hex8(std::uint32_t value);
