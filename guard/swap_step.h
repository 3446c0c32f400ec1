// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// What the processor offers the swap beyond an aligned word (swap_bytes.h):
// swap_step_x86_64.cc, swap_step_arm64.cc, or swap_step_words.cc for the
// others, picked by the build.

// Whether the four bytes at `address` can be swapped in one such step.
bool one_step_holds(std::uintptr_t address);

// That step: replaces the four bytes at `at` with `desired` when they hold
// `expected`; true when they did.
bool swap_in_one_step(unsigned char* at, const unsigned char* expected, const unsigned char* desired);
