// SPDX-License-Identifier: MIT
#include "ogg_pages.h"

#include <cstdio>

#include "crc_table.h"

std::uint32_t reference_crc(const std::string& bytes) {
  std::uint32_t crc = 0;
  for (const unsigned char b : bytes) crc = (crc << 8) ^ crc_table[(crc >> 24) ^ b];
  return crc;
}

namespace {

void put_le32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

}  // namespace

std::string make_page(const std::vector<int>& lacing, std::uint32_t serial, std::uint32_t sequence,
                      std::uint32_t seed) {
  std::string page = "OggS";
  page.append(23, '\0');
  page[5] = sequence == 0 ? 2 : 0;  // header type: first page of its stream
  put_le32(page, 14, serial);
  put_le32(page, 18, sequence);
  page[26] = static_cast<char>(lacing.size());
  std::size_t body = 0;
  for (const int v : lacing) {
    page.push_back(static_cast<char>(v));
    body += static_cast<std::size_t>(v);
  }
  std::uint32_t state = seed * 2654435761u + sequence + 1;
  for (std::size_t i = 0; i < body; ++i) {
    state = state * 1664525u + 1013904223u;
    page.push_back(static_cast<char>(state >> 24));
  }
  put_le32(page, 22, reference_crc(page));
  return page;
}

std::string spoil_checksum(std::string page, int byte) {
  page[22 + static_cast<std::size_t>(byte)] = static_cast<char>(page[22 + static_cast<std::size_t>(byte)] ^ 0x5A);
  return page;
}

std::uint32_t stored_crc(const std::string& file, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(file[offset + 22 + static_cast<std::size_t>(i)]);
  return v;
}

std::vector<page_span> whole_pages(const std::string& file) {
  std::vector<page_span> pages;
  std::size_t at = 0;
  while (file.size() - at >= 27 && file.compare(at, 4, "OggS") == 0) {
    const std::size_t n = static_cast<unsigned char>(file[at + 26]);
    if (file.size() - at < 27 + n) break;
    std::size_t size = 27 + n;
    for (std::size_t i = 0; i < n; ++i) size += static_cast<unsigned char>(file[at + 27 + i]);
    if (file.size() - at < size) break;
    pages.push_back({at, size});
    at += size;
  }
  return pages;
}

std::string hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%8.8X", value);
  return text;
}
