// SPDX-License-Identifier: MIT
#include "block_reader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "read_ahead.h"
#include "read_pace.h"
#include "stream_io.h"

namespace {

// How fast reading ahead goes against reading alone, over the whole run:
// the machine, not the file, makes the difference.
read_pace pace;
read_ahead_choice chosen = read_ahead_choice::by_pace;

bool reads_ahead() { return chosen == read_ahead_choice::by_pace ? pace.ahead : chosen == read_ahead_choice::always; }

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The next block read into the buffer itself, behind what is in hand.
void read_in_place(block_reader* r) {
  if (r->capacity - r->end < r->block_size) {
    std::memmove(r->buffer, r->buffer + r->begin, in_hand(*r));
    r->offset += static_cast<std::int64_t>(r->begin);
    r->end -= r->begin;
    r->start = r->begin = 0;
  }
  const std::size_t ask = std::min(r->block_size, r->capacity - r->end);
  bool failed = false;
  const std::size_t got =
      read_at(r->file, r->offset + static_cast<std::int64_t>(r->end), r->buffer + r->end, ask, &failed);
  r->end += got;
  r->at_end = ask == 0 || got < ask;
  r->failed = failed || ask == 0;
}

// Where a block read ahead lies in the spare: behind room for what is in
// hand.
std::size_t room_before_block(const block_reader& r) { return r.capacity - r.block_size; }

// The block read ahead taken: what is in hand goes before it in the spare,
// and the spare becomes the buffer.
void take_block_read_ahead(block_reader* r) {
  bool failed = false;
  const std::size_t got = take_read_ahead(&failed);
  r->reading_ahead = false;
  const std::size_t room = room_before_block(*r);
  const std::size_t kept = in_hand(*r);
  const std::int64_t block_offset = r->offset + static_cast<std::int64_t>(r->end);
  std::memcpy(r->spare + room - kept, r->buffer + r->begin, kept);
  std::swap(r->buffer, r->spare);
  r->offset = block_offset - static_cast<std::int64_t>(room);
  r->start = r->begin = room - kept;
  r->end = room + got;
  r->at_end = got < r->block_size;
  r->failed = failed;
}

}  // namespace

void read_block(block_reader* r) {
  const std::int64_t now = r->spare != nullptr ? now_ns() : 0;
  // The block before came whole, or there would be no read now.
  if (r->spare != nullptr && r->timed_from != 0)
    read_ahead_next(&pace, r->took_ahead, static_cast<std::uint64_t>(now - r->timed_from), r->block_size);
  r->took_ahead = r->reading_ahead && in_hand(*r) <= room_before_block(*r);
  r->timed_from = now;
  if (r->took_ahead) {
    take_block_read_ahead(r);
  } else {
    stop_reading_ahead(r);
    read_in_place(r);
    // Asked once for the file, when it has more than a block: a file of one
    // block costs nothing more.
    if (r->spare != nullptr && !r->spare_usable && !r->at_end) {
      r->spare_usable = can_read_ahead(r->file);
      if (!r->spare_usable) r->spare = nullptr;
    }
  }
  if (r->spare == nullptr || r->at_end || !reads_ahead()) return;
  read_ahead(r->file, r->offset + static_cast<std::int64_t>(r->end), r->spare + room_before_block(*r), r->block_size);
  r->reading_ahead = true;
}

void skip_to(block_reader* r, std::int64_t offset) {
  if (offset >= r->offset + static_cast<std::int64_t>(r->start) &&
      offset <= r->offset + static_cast<std::int64_t>(r->end)) {
    r->begin = static_cast<std::size_t>(offset - r->offset);
    return;
  }
  stop_reading_ahead(r);
  r->offset = offset;
  r->start = r->begin = r->end = 0;
  r->at_end = r->failed = false;
  r->timed_from = 0;
}

void choose_read_ahead(read_ahead_choice choice) { chosen = choice; }

void stop_reading_ahead(block_reader* r) {
  if (!r->reading_ahead) return;
  bool failed = false;
  take_read_ahead(&failed);
  r->reading_ahead = false;
}
