// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// Memory for what a repair holds of a large file (repair_hold.h), in blocks
// that the system may back with huge pages: a gigabyte of wrong pages holds
// some 30 MB, which in pages of 4 KiB would cost a fault for each.

inline constexpr std::size_t held_block_size = std::size_t{4} << 20;

// A block of held_block_size bytes, or null when memory is short.
void* take_held_block();
void give_back_held_block(void* block);
