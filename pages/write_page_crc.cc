// SPDX-License-Identifier: MIT
#include <cstring>

#include "crc.h"
#include "page_view.h"

// A page's checksum counts its checksum field as four zeros. The walk asks
// for it on a page as it lies in the walk's buffer (page_checksum), which
// the checksum code reads in one pass; write_page_crc on a page whose body
// may lie apart from its header: the header up to its checksum, four zeros
// in place of the checksum, the rest of the header, then the body.

static_assert(page_crc_offset == crc_page_field);

void write_page_crc(page_view* page) {
  if (page == nullptr) return;
  constexpr auto after_crc = static_cast<std::size_t>(page_crc_offset) + 4;
  unsigned char head[after_crc];
  std::memcpy(head, page->header, page_crc_offset);
  std::memset(head + page_crc_offset, 0, 4);
  std::uint32_t crc = crc_update(0, head, after_crc);
  crc = crc_update(crc, page->header + after_crc, static_cast<std::size_t>(page->header_size) - after_crc);
  crc = crc_update(crc, page->body, static_cast<std::size_t>(page->body_size));
  store_le32(page->header + page_crc_offset, crc);
}

std::uint32_t page_checksum(const unsigned char* page, std::size_t size) { return crc_page(page, size); }
