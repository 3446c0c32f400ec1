// SPDX-License-Identifier: MIT
#include <cstring>

#include "crc.h"
#include "page_view.h"

// One way to a page's checksum: the header up to its checksum, four zeros in
// place of the checksum, the rest of the header, then the body. The walk
// asks for it on a page as it lies in the walk's buffer (page_checksum);
// write_page_crc on a page whose body may lie apart from its header.

namespace {

std::uint32_t checksum_of_spans(const unsigned char* header, std::size_t header_size, const unsigned char* body,
                                std::size_t body_size) {
  constexpr auto after_crc = static_cast<std::size_t>(page_crc_offset) + 4;
  unsigned char head[after_crc];
  std::memcpy(head, header, page_crc_offset);
  std::memset(head + page_crc_offset, 0, 4);
  const std::uint32_t crc = crc_update(crc_update(0, head, after_crc), header + after_crc, header_size - after_crc);
  return crc_update(crc, body, body_size);
}

}  // namespace

void write_page_crc(page_view* page) {
  if (page == nullptr) return;
  const std::uint32_t crc = checksum_of_spans(page->header, static_cast<std::size_t>(page->header_size), page->body,
                                              static_cast<std::size_t>(page->body_size));
  store_le32(page->header + page_crc_offset, crc);
}

std::uint32_t page_checksum(const unsigned char* page, std::size_t size) {
  // The whole page as one span: where its header ends makes no difference.
  return checksum_of_spans(page, size, page + size, 0);
}
