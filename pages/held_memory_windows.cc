// SPDX-License-Identifier: MIT
// Held blocks on Windows: from the heap, in pages of the usual size.
#include <cstdlib>

#include "held_memory.h"

void* take_held_block() { return std::malloc(held_block_size); }

void give_back_held_block(void* block) { std::free(block); }
