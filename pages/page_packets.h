// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// The packets on a whole page, as its segment table lays them out.

// A packet, or a part of one, on a page: where it lies from the page's
// start, its size, and whether the packet ends there.
struct packet_part {
  std::size_t offset;
  std::size_t size;
  bool ends;
};

// Calls `take` with each part of a packet on the page, in order; stops when
// it returns false.
template <class Take>
void for_each_part(const unsigned char* page, Take take) {
  constexpr std::size_t fixed_header = 27;
  const unsigned segments = page[26];
  std::size_t at = fixed_header + segments;
  std::size_t size = 0;
  for (unsigned i = 0; i < segments; ++i) {
    size += page[fixed_header + i];
    if (page[fixed_header + i] == 255 && i + 1 < segments) continue;
    if (!take(packet_part{at, size, page[fixed_header + i] < 255})) return;
    at += size;
    size = 0;
  }
}
