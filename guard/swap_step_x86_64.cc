// SPDX-License-Identifier: MIT
// x86-64: lock cmpxchg takes any alignment; within one 64-byte cache line it
// is an ordinary locked operation. Across two lines it is a "split lock",
// which the processor makes slow and which some kernels answer with SIGBUS:
// those positions go as two words (swap_bytes.cc).
#include <cstdint>
#include <cstring>

#include "swap_step.h"

bool one_step_holds(std::uintptr_t address) { return address % 64 <= 60; }

bool swap_in_one_step(unsigned char* at, const unsigned char* expected, const unsigned char* desired) {
  std::uint32_t old = 0;
  std::uint32_t wanted = 0;
  std::memcpy(&old, expected, 4);
  std::memcpy(&wanted, desired, 4);
  bool swapped = false;
  __asm__ __volatile__("lock cmpxchgl %[wanted], (%[at])"
                       : "+a"(old), "=@ccz"(swapped)
                       : [at] "r"(at), [wanted] "r"(wanted)
                       : "memory");
  return swapped;
}
