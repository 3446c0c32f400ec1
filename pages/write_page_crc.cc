// SPDX-License-Identifier: MIT
#include <cstring>

#include "crc.h"
#include "page_view.h"

void write_page_crc(page_view* page) {
  if (page == nullptr) return;
  unsigned char* field = page->header + page_crc_offset;
  field[0] = field[1] = field[2] = field[3] = 0;
  std::uint32_t crc = 0;
  if (page->body == page->header + page->header_size) {
    crc = crc_update(0, page->header,
                     static_cast<std::size_t>(page->header_size) + static_cast<std::size_t>(page->body_size));
  } else {
    crc = crc_update(0, page->header, static_cast<std::size_t>(page->header_size));
    crc = crc_update(crc, page->body, static_cast<std::size_t>(page->body_size));
  }
  field[0] = static_cast<unsigned char>(crc);
  field[1] = static_cast<unsigned char>(crc >> 8);
  field[2] = static_cast<unsigned char>(crc >> 16);
  field[3] = static_cast<unsigned char>(crc >> 24);
}

std::uint32_t page_checksum(const unsigned char* page, std::size_t size) {
  // The first 26 bytes with the checksum's four as zeros, then the rest.
  constexpr auto after_crc = static_cast<std::size_t>(page_crc_offset) + 4;
  unsigned char head[after_crc];
  std::memcpy(head, page, page_crc_offset);
  std::memset(head + page_crc_offset, 0, 4);
  return crc_update(crc_update(0, head, after_crc), page + after_crc, size - after_crc);
}
