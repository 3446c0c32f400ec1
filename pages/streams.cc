// SPDX-License-Identifier: MIT
#include "streams.h"

#include <algorithm>

namespace {

// Tracks a file's open logical streams and its guesses about changed serial numbers, both in fixed
// arrays searched linearly by serial. note_stream_page must see pages in file order, since each
// page's gap is measured against the sequence number the page before left behind.
// match_serial_guess likewise builds on earlier pages: a wrong first page opens a guess, later
// ones confirm or break it, and pages_left_hand clears the stored positions while the guesses
// stand.
constexpr unsigned char last_page_flag = 0x04;

}  // namespace

missing_pages note_stream_page(open_streams* open, const stream_page& page) {
  const std::uint32_t serial = page.serial;
  const std::uint32_t sequence = page.sequence;
  open_stream* const begin = open->stream.data();
  open_stream* const end = begin + open->count;
  open_stream* const found = std::find_if(begin, end, [serial](const open_stream& s) { return s.serial == serial; });
  missing_pages missing{0, 0};
  if (found != end) {
    // Ahead of the next by less than half the numbers, the page jumps
    // forward; else it goes back or repeats, and the next stays.
    const std::uint32_t ahead = sequence - found->next_sequence;
    // Unsigned subtraction carries this past 2^32. With 11 expected, page 12 gives ahead 1, so 11
    // is missing and 13 comes next; page 2 gives 0xFFFFFFF7 and changes nothing.
    if (ahead < 0x80000000U) {
      missing = {found->next_sequence, ahead};
      found->next_sequence = sequence + 1;
    }
    found->packet_open = page.packet_open;
    // A page without a granule position leaves the last known one standing.
    if (page.granule != ~std::uint64_t{0}) found->granule = page.granule;
  }
  // Removal comes after the gap is worked out, so a last page still reports the pages missing
  // before it.
  if ((page.flags & last_page_flag) != 0) {
    if (found != end) {
      std::copy(found + 1, end, found);  // the others keep their order
      --open->count;
    }
    return missing;
  }
  // With the table full the stream goes unnoted and its pages report none missing, until a slot is
  // free when one of them comes.
  if (found == end && open->count < open_streams::most)
    open->stream[open->count++] = {serial, sequence + 1, page.packet_open, page.what, page.granule, page.total_samples};
  return missing;
}

const open_stream* open_stream_of(const open_streams& open, std::uint32_t serial) {
  const open_stream* const end = open.stream.data() + open.count;
  const open_stream* const found =
      std::find_if(open.stream.data(), end, [serial](const open_stream& s) { return s.serial == serial; });
  return found != end ? found : nullptr;
}

codec codec_of(const open_streams& open, std::uint32_t serial) {
  const open_stream* const found = open_stream_of(open, serial);
  return found != nullptr ? found->what : codec::unknown;
}

bool any_guess_stands(const serial_guesses& guesses) {
  const serial_guesses::guess* const begin = guesses.guesses.data();
  return std::any_of(begin, begin + guesses.count, [](const serial_guesses::guess& g) { return !g.broken; });
}

bool serial_before_wanted(const serial_guesses& guesses, std::uint32_t serial, bool first_of_stream) {
  if (first_of_stream) return true;
  const serial_guesses::guess* const end = guesses.guesses.data() + guesses.count;
  const serial_guesses::guess* const found = std::find_if(
      guesses.guesses.data(), end, [serial](const serial_guesses::guess& g) { return g.serial == serial; });
  return found != end && !found->broken;
}

serial_match match_serial_guess(serial_guesses* guesses, std::uint32_t serial, bool first_of_stream, bool wrong,
                                std::uint32_t before, std::size_t in_hand) {
  serial_guesses::guess* const begin = guesses->guesses.data();
  serial_guesses::guess* const end = begin + guesses->count;
  serial_guesses::guess* found =
      std::find_if(begin, end, [serial](const serial_guesses::guess& g) { return g.serial == serial; });
  if (first_of_stream) {
    // A stream begins, also one whose serial an earlier stream had.
    if (found == end && !wrong) return {no_match, false};
    // A right first page gets here only if its serial has an entry, which it overwrites as broken,
    // so an earlier stream's guess cannot match the new one.
    if (found == end && guesses->count < serial_guesses::most) {
      found = begin + guesses->count++;
    } else if (found == end) {
      // When full, slots are reused in turn, whether or not their guesses stand.
      found = begin + guesses->next_to_reuse;
      guesses->next_to_reuse = (guesses->next_to_reuse + 1) % serial_guesses::most;
    }
    *found = {serial, before, in_hand, false, !wrong};
    return {no_match, false};
  }
  if (found == end || found->broken) return {no_match, false};
  if (!wrong || found->before != before) {
    // Later pages return early on a broken guess, so a claim is disproved once at most.
    found->broken = true;
    return {no_match, found->claimed};
  }
  // The previous page's position is handed back before this one replaces it: wrong pages at 0, 1
  // and 2 give no_match, 0 and 1.
  const std::size_t match = found->in_hand;
  found->in_hand = in_hand;
  found->claimed = true;
  return {match, false};
}

void pages_left_hand(serial_guesses* guesses) {
  for (std::size_t i = 0; i < guesses->count; ++i) guesses->guesses[i].in_hand = serial_guesses::not_in_hand;
}
