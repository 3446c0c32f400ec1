// SPDX-License-Identifier: MIT
// Held blocks on Linux: aligned to a huge page, and asked to be backed by
// huge pages where transparent huge pages are given on request.
#include <sys/mman.h>

#include <cstdlib>

#include "held_memory.h"

namespace {
constexpr std::size_t huge_page = std::size_t{2} << 20;
}  // namespace

void* take_held_block() {
  void* const block = std::aligned_alloc(huge_page, held_block_size);
#ifdef MADV_HUGEPAGE
  if (block != nullptr) madvise(block, held_block_size, MADV_HUGEPAGE);  // a wish: without it, small pages
#endif
  return block;
}

void give_back_held_block(void* block) { std::free(block); }
