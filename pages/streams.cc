// SPDX-License-Identifier: MIT
#include "streams.h"

#include <algorithm>

namespace {

constexpr unsigned char last_page_flag = 0x04;

}  // namespace

// A last page takes its stream off the list; another page adds its stream unless it is listed
// already or the list is full.
void note_stream_page(open_streams* open, std::uint32_t serial, unsigned char flags) {
  std::uint32_t* const begin = open->serial.data();
  std::uint32_t* const end = begin + open->count;
  std::uint32_t* const found = std::find(begin, end, serial);
  if ((flags & last_page_flag) != 0) {
    if (found != end) {
      // Copying forward is sound here, as the target starts before the source: {5, 8, 9} without 5
      // becomes {8, 9}.
      std::copy(found + 1, end, found);  // the others keep their order
      --open->count;
    }
    return;
  }
  if (found == end && open->count < open_streams::most) open->serial[open->count++] = serial;
}

// The stream's entry is overwritten whether or not it matched, so only successive guesses are
// compared: guesses 7, 7, 9, 7 match at the second alone.
std::size_t match_serial_guess(serial_guesses* guesses, std::uint32_t serial, std::uint32_t before,
                               std::size_t in_hand) {
  serial_guesses::guess* const begin = guesses->guesses.data();
  serial_guesses::guess* const end = begin + guesses->count;
  serial_guesses::guess* found =
      std::find_if(begin, end, [serial](const serial_guesses::guess& g) { return g.serial == serial; });
  std::size_t match = no_match;
  if (found != end) {
    if (found->before == before) match = found->in_hand;
  } else if (guesses->count < serial_guesses::most) {
    found = begin + guesses->count++;
  } else {
    // With the table full, slots are given up in turn from 0, and the stream that held the slot is
    // forgotten.
    found = begin + guesses->next_to_reuse;
    guesses->next_to_reuse = (guesses->next_to_reuse + 1) % serial_guesses::most;
  }
  *found = {serial, before, in_hand};
  return match;
}

// Serial and guess stay, so a later page can still match; only the position is void.
void pages_left_hand(serial_guesses* guesses) {
  for (std::size_t i = 0; i < guesses->count; ++i) guesses->guesses[i].in_hand = serial_guesses::not_in_hand;
}
