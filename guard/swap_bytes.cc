// SPDX-License-Identifier: MIT
#include "swap_bytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "swap_step.h"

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

// The widest word that every processor here swaps without a lock.
using word = std::conditional_t<__atomic_always_lock_free(8, nullptr), std::uint64_t, std::uint32_t>;

}  // namespace

swap_plan plan_swap(const unsigned char* at) {
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(at);
  constexpr swap_part none{4, 0};
  if (one_step_holds(address)) return {{{0, 4}, none}, 1};
  const std::size_t first = sizeof(word) - address % sizeof(word);  // how many of the four the first word holds
  if (first >= 4) return {{{0, 4}, none}, 1};
  return {{{0, first}, {first, 4 - first}}, 2};
}

bool swap_part_bytes(unsigned char* at, const swap_part& part, const unsigned char* expected,
                     const unsigned char* desired) {
  // The whole four in one step that the processor offers, where
  // plan_swap() found one; else the word that holds the part.
  if (part.count == 4 && one_step_holds(reinterpret_cast<std::uintptr_t>(at)))
    return swap_in_one_step(at, expected, desired);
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
