// SPDX-License-Identifier: MIT
// arm64: atomic operations need naturally aligned words. Four bytes inside an
// aligned 8-byte word go as that word (swap_bytes.cc); four across the two
// halves of an aligned 16-byte pair go as the pair, here; the rest (across
// 16 bytes) as two words.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "swap_step.h"

bool one_step_holds(std::uintptr_t address) { return address % 16 >= 5 && address % 16 <= 7; }

// The four bytes lie across the two halves of the aligned 16-byte pair at
// `at` rounded down. Load and store exclusive pair make one atomic step of
// the two halves once the store succeeds; when the bytes differ, the pair is
// stored back unchanged, so that the comparison was made on one consistent
// reading of it.
bool swap_in_one_step(unsigned char* at, const unsigned char* expected, const unsigned char* desired) {
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(at);
  unsigned char* const base = at - address % 16;
  const std::size_t shift = address % 16;
  unsigned char mask_bytes[16] = {};
  unsigned char expected_bytes[16] = {};
  unsigned char desired_bytes[16] = {};
  std::memset(mask_bytes + shift, 0xFF, 4);
  std::memcpy(expected_bytes + shift, expected, 4);
  std::memcpy(desired_bytes + shift, desired, 4);
  std::uint64_t mask[2];
  std::uint64_t old[2];
  std::uint64_t wanted[2];
  std::memcpy(mask, mask_bytes, 16);
  std::memcpy(old, expected_bytes, 16);
  std::memcpy(wanted, desired_bytes, 16);
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::uint64_t new_low = 0;
  std::uint64_t new_high = 0;
  std::uint32_t failed = 0;
  std::uint32_t swapped = 0;
  __asm__ __volatile__(
      "1: ldaxp %[low], %[high], [%[base]]\n"
      "   and %[new_low], %[low], %[mask_low]\n"
      "   and %[new_high], %[high], %[mask_high]\n"
      "   cmp %[new_low], %[old_low]\n"
      "   ccmp %[new_high], %[old_high], #0, eq\n"
      "   b.ne 2f\n"
      "   bic %[new_low], %[low], %[mask_low]\n"
      "   orr %[new_low], %[new_low], %[wanted_low]\n"
      "   bic %[new_high], %[high], %[mask_high]\n"
      "   orr %[new_high], %[new_high], %[wanted_high]\n"
      "   stlxp %w[failed], %[new_low], %[new_high], [%[base]]\n"
      "   cbnz %w[failed], 1b\n"
      "   mov %w[swapped], #1\n"
      "   b 3f\n"
      "2: stlxp %w[failed], %[low], %[high], [%[base]]\n"
      "   cbnz %w[failed], 1b\n"
      "   mov %w[swapped], #0\n"
      "3:\n"
      : [low] "=&r"(low), [high] "=&r"(high), [new_low] "=&r"(new_low), [new_high] "=&r"(new_high),
        [failed] "=&r"(failed), [swapped] "=&r"(swapped)
      : [base] "r"(base), [mask_low] "r"(mask[0]), [mask_high] "r"(mask[1]), [old_low] "r"(old[0]),
        [old_high] "r"(old[1]), [wanted_low] "r"(wanted[0]), [wanted_high] "r"(wanted[1])
      : "memory", "cc");
  // cppcheck-suppress knownConditionTrueFalse ; the assembly sets it
  return swapped != 0;
}
