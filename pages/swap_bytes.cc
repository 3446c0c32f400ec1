// SPDX-License-Identifier: MIT
#include "swap_bytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// Swaps the `count` bytes at `at`, which lie inside one naturally aligned
// word, by a compare-and-swap of that word; its other bytes stay as they are.
template <typename word_type>
bool swap_in_word(unsigned char* at, const unsigned char* expected, const unsigned char* desired, std::size_t count) {
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(at);
  auto* const word = reinterpret_cast<word_type*>(at - address % sizeof(word_type));
  const std::size_t shift = address % sizeof(word_type);
  word_type seen = __atomic_load_n(word, __ATOMIC_RELAXED);
  for (;;) {
    unsigned char bytes[sizeof(word_type)];
    std::memcpy(bytes, &seen, sizeof bytes);
    if (std::memcmp(bytes + shift, expected, count) != 0) return false;
    std::memcpy(bytes + shift, desired, count);
    word_type wanted = 0;
    std::memcpy(&wanted, bytes, sizeof wanted);
    // On failure `seen` takes the word's present value: another byte of the
    // word changed meanwhile, and the four are looked at again.
    if (__atomic_compare_exchange_n(word, &seen, wanted, false, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED)) return true;
  }
}

#if defined(__x86_64__)

// lock cmpxchg takes any alignment; within one cache line it is an ordinary
// locked operation.
bool swap_in_line(unsigned char* at, const unsigned char* expected, const unsigned char* desired) {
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

using word = std::uint64_t;

#elif defined(__aarch64__)

// The four bytes lie across the two halves of the aligned 16-byte pair at
// `at` rounded down. Load and store exclusive pair make one atomic step of
// the two halves once the store succeeds; when the bytes differ, the pair is
// stored back unchanged, so that the comparison was made on one consistent
// reading of it.
bool swap_in_pair(unsigned char* at, const unsigned char* expected, const unsigned char* desired) {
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
  return swapped != 0;
}

using word = std::uint64_t;

#else

using word = std::conditional_t<__atomic_always_lock_free(8, nullptr), std::uint64_t, std::uint32_t>;

#endif

}  // namespace

swap_plan plan_swap(const unsigned char* at) {
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(at);
  constexpr swap_part none{4, 0};
#if defined(__x86_64__)
  if (address % 64 <= 60) return {{{0, 4}, none}, 1};
#elif defined(__aarch64__)
  if (address % 16 >= 5 && address % 16 <= 7) return {{{0, 4}, none}, 1};
#endif
  const std::size_t first = sizeof(word) - address % sizeof(word);  // how many of the four the first word holds
  if (first >= 4) return {{{0, 4}, none}, 1};
  return {{{0, first}, {first, 4 - first}}, 2};
}

bool swap_part_bytes(unsigned char* at, const swap_part& part, const unsigned char* expected,
                     const unsigned char* desired) {
  if (part.count == 4) {
    // The whole four in one step: where plan_swap found a word, a line or a
    // pair that holds them.
#if defined(__x86_64__)
    if (reinterpret_cast<std::uintptr_t>(at) % 64 <= 60) return swap_in_line(at, expected, desired);
#elif defined(__aarch64__)
    if (reinterpret_cast<std::uintptr_t>(at) % 16 >= 5 && reinterpret_cast<std::uintptr_t>(at) % 16 <= 7)
      return swap_in_pair(at, expected, desired);
#endif
  }
  return swap_in_word<word>(at + part.first, expected + part.first, desired + part.first, part.count);
}

bool swap_four_bytes(unsigned char* at, const unsigned char* expected, const unsigned char* desired) {
  const swap_plan plan = plan_swap(at);
  if (!swap_part_bytes(at, plan.parts[0], expected, desired)) return false;
  if (plan.part_count == 1 || swap_part_bytes(at, plan.parts[1], expected, desired)) return true;
  // The second word no longer holds the old bytes: the first part goes back,
  // unless another program has written it meanwhile.
  swap_part_bytes(at, plan.parts[0], desired, expected);
  return false;
}
