// SPDX-License-Identifier: MIT
#include "crc.h"

// A page through a kernel that cannot read its checksum field as zeros: the
// bytes before the field, then the rest from the field on, as it lies. A
// kernel adds its register to the first four bytes it reads, so the register
// so far, with the field's own value added, makes those four read as zeros.

std::uint32_t crc_page_in_two(crc_kernel update, const unsigned char* page, std::size_t size) {
  const unsigned char* const field = page + crc_page_field;
  const std::uint32_t field_value = static_cast<std::uint32_t>(field[0]) << 24 |
                                    static_cast<std::uint32_t>(field[1]) << 16 |
                                    static_cast<std::uint32_t>(field[2]) << 8 | static_cast<std::uint32_t>(field[3]);
  return update(update(0, page, crc_page_field) ^ field_value, field, size - crc_page_field);
}
