// SPDX-License-Identifier: MIT
#include "stream_headers.h"

#include <algorithm>
#include <cstring>

#include "page_packets.h"

namespace {

constexpr std::size_t fixed_header = 27;
constexpr unsigned char continued_flag = 0x01;

// The headers held whole, in buffers of the program's own: a stream holds
// one while its header goes on, and keeps one that ended on a page until it
// follows the next (where a flipped bit of it may be placed).
constexpr int held_buffers = 6;
unsigned char held[held_buffers][most_held_header];
bool held_in_use[held_buffers];
// Where place_of_bit puts a header back together.
unsigned char scratch[most_held_header];

int take_buffer() {
  for (int i = 0; i < held_buffers; ++i) {
    if (!held_in_use[i]) {
      held_in_use[i] = true;
      return i;
    }
  }
  return -1;
}

void let_go(int* slot) {
  if (*slot >= 0) held_in_use[*slot] = false;
  *slot = -1;
}

void start_packet(stream_headers* s) {
  s->packet_bytes = 0;
  s->called_whole = false;
  s->in_pieces = header_in_pieces(s->kind.what, s->index);
  if (s->in_pieces) {
    start_comments(&s->scan, s->kind, s->index);
  } else {
    s->slot = take_buffer();
  }
}

void take_bytes(stream_headers* s, const unsigned char* bytes, std::size_t size) {
  if (s->packet_bytes < sizeof s->first) {
    const std::size_t n = std::min<std::size_t>(size, sizeof s->first - s->packet_bytes);
    std::memcpy(s->first + s->packet_bytes, bytes, n);
  }
  if (s->in_pieces) {
    scan_comments(&s->scan, bytes, size);
  } else if (s->slot >= 0 && s->packet_bytes + size <= most_held_header) {
    std::memcpy(held[s->slot] + s->packet_bytes, bytes, size);
  }
  s->packet_bytes += size;
}

// The header in progress ends: its verdict; the next begins, or the
// headers are done.
header_verdict end_packet(stream_headers* s) {
  header_verdict verdict{};
  if (s->in_pieces) {
    verdict = comments_verdict(s->scan);
  } else if (s->slot < 0 || s->packet_bytes > most_held_header) {
    verdict = header_too_long(s->kind.what, s->index);
  } else {
    verdict = check_header(s->kind, s->index, held[s->slot], s->packet_bytes);
  }
  const bool last = ends_headers(s->kind, s->index, s->first, std::min<std::size_t>(s->packet_bytes, sizeof s->first));
  let_go(&s->ended_slot);
  s->ended_slot = s->slot;
  s->slot = -1;
  ++s->index;
  if (last) {
    s->following = false;
  } else {
    start_packet(s);
  }
  return verdict;
}

}  // namespace

void begin_headers(stream_headers* s, const unsigned char* page, std::size_t size) {
  *s = {};
  s->slot = s->ended_slot = -1;
  const unsigned segments = page[26];
  if (size < fixed_header + segments || segments == 0) return;
  std::size_t first = 0;
  for (unsigned i = 0; i < segments; ++i) {
    first += page[fixed_header + i];
    if (page[fixed_header + i] < 255) break;
  }
  s->kind = stream_kind_of(page + fixed_header + segments, first);
  if (s->kind.what == codec::unknown) return;
  s->following = true;
  start_packet(s);
}

header_page follow_headers(stream_headers* s, const unsigned char* page, std::size_t /*size*/) {
  header_page found{false, true, nullptr, nullptr, false};
  let_go(&s->ended_slot);
  if (!s->following) return found;
  // A page that goes on with a packet the stream has not begun, or begins
  // one where a packet goes on: the headers are lost track of.
  if (((page[5] & continued_flag) != 0) != (s->packet_bytes > 0)) {
    forget_headers(s);
    return found;
  }
  found.headers = true;
  const auto not_whole = [&found](const header_verdict& verdict) {
    if (!found.whole) return;
    found.whole = false;
    found.header = verdict.header;
    found.field = verdict.field;
  };
  for_each_part(page, [&](const packet_part& part) {
    if (!s->following) {  // audio after the last header
      found.headers = false;
      return false;
    }
    take_bytes(s, page + part.offset, part.size);
    if (!part.ends) {
      // Whole so far: no fault in what has come of it.
      if (s->in_pieces && s->scan.failed != nullptr) not_whole(comments_verdict(s->scan));
      return false;
    }
    const bool was_called_whole = s->called_whole;
    const header_verdict verdict = end_packet(s);
    if (!verdict.whole) {
      not_whole(verdict);
      if (was_called_whole) found.disproves = true;
    }
    return true;
  });
  return found;
}

std::uint64_t flac_total_samples(const stream_headers& s, const unsigned char* page, std::size_t size) {
  // The mapping packet: 0x7F "FLAC", its version, the count of headers,
  // "fLaC", STREAMINFO's block header, then STREAMINFO, whose bytes 13 to 17
  // end with the 36 bits of the total.
  constexpr std::size_t streaminfo = 17;
  const std::size_t body = fixed_header + page[26];
  if (s.kind.what != codec::flac || size < body + streaminfo + 18) return 0;
  const unsigned char* const info = page + body + streaminfo;
  std::uint64_t total = info[13] & 0x0F;
  for (int i = 14; i < 18; ++i) total = total << 8 | info[i];
  return total;
}

void called_whole(stream_headers* s) {
  if (s->following && s->packet_bytes > 0) s->called_whole = true;
}

// The part of a packet on the page that holds `byte` of the page's body:
// which of the stream's headers it is part of (`index`), and how many of
// that header's bytes came on the pages before (`prefix`).
struct part_holding {
  bool found;
  packet_part part;
  std::uint32_t index;
  std::uint64_t prefix;
};

part_holding part_holding_byte(const stream_headers& before, const unsigned char* page, std::size_t byte) {
  part_holding h{false, {}, before.index, before.packet_bytes};
  for_each_part(page, [&](const packet_part& part) {
    if (byte >= part.offset + part.size) {
      if (part.ends) {
        ++h.index;
        h.prefix = 0;
      }
      return true;
    }
    h.found = byte >= part.offset;
    h.part = part;
    return false;
  });
  return h;
}

header_place place_of_bit(const stream_headers& before, const unsigned char* page, std::size_t /*size*/,
                          std::size_t byte, int bit) {
  const std::size_t body = fixed_header + page[26];
  if (byte < body) return {false, "Seitenkopf", byte >= fixed_header ? "Segmenttabelle" : nullptr};
  const part_holding holding = part_holding_byte(before, page, byte);
  if (!holding.found) return {false, nullptr, nullptr};
  const packet_part& part = holding.part;
  const std::uint32_t index = holding.index;
  const std::uint64_t prefix = holding.prefix;
  const auto mask = static_cast<unsigned char>(1U << bit);
  const std::uint64_t at = prefix + (byte - part.offset);
  const std::size_t in_part = byte - part.offset;
  if (header_in_pieces(before.kind.what, index)) {
    comment_scan scan = before.scan;
    if (prefix == 0) start_comments(&scan, before.kind, index);
    scan.asked = at;
    scan.asked_bit = static_cast<unsigned>(bit);
    scan_comments(&scan, page + part.offset, in_part);
    const unsigned char restored = page[byte] ^ mask;
    scan_comments(&scan, &restored, 1);
    scan_comments(&scan, page + byte + 1, part.size - in_part - 1);
    return comments_place(scan);
  }
  // Put back together from what the stream held of it and this page.
  std::size_t length = 0;
  if (prefix > 0 && before.slot >= 0 && prefix <= most_held_header) {
    length = static_cast<std::size_t>(prefix);
    std::memcpy(scratch, held[before.slot], length);
  } else if (prefix > 0) {
    return {false, nullptr, nullptr};  // not held: nothing to place it by
  }
  const std::size_t taken = std::min(part.size, most_held_header - length);
  std::memcpy(scratch + length, page + part.offset, taken);
  if (length + in_part < most_held_header) scratch[length + in_part] ^= mask;
  return place_in_header(before.kind, index, scratch, length + taken, static_cast<std::size_t>(at),
                         static_cast<unsigned>(bit));
}

bool header_confirms_bit(const stream_headers& before, const unsigned char* page, std::size_t size, std::size_t byte,
                         int bit) {
  const part_holding holding = part_holding_byte(before, page, byte);
  const packet_part& part = holding.part;
  const std::uint64_t prefix = holding.prefix;
  // Put back together from what the stream held of it and this page; a
  // header that goes on past the page, or one not held, confirms nothing.
  if (!holding.found || !part.ends || part.offset + part.size > size) return false;
  const bool held_whole = prefix > 0 && !before.in_pieces && before.slot >= 0;
  if ((prefix > 0 && !held_whole) || prefix + part.size > most_held_header) return false;
  const auto length = static_cast<std::size_t>(prefix);
  if (length > 0) std::memcpy(scratch, held[before.slot], length);
  std::memcpy(scratch + length, page + part.offset, part.size);
  const bool whole_before = check_header(before.kind, holding.index, scratch, length + part.size).whole;
  scratch[length + (byte - part.offset)] ^= static_cast<unsigned char>(1U << bit);
  return !whole_before && check_header(before.kind, holding.index, scratch, length + part.size).whole;
}

void forget_headers(stream_headers* s) {
  let_go(&s->slot);
  let_go(&s->ended_slot);
  s->following = false;
}

stream_headers* headers_of(header_streams* all, std::uint32_t serial) {
  for (std::size_t i = 0; i < all->count; ++i)
    if (all->streams[i].serial == serial) return &all->streams[i].headers;
  return nullptr;
}

stream_headers* begin_stream(header_streams* all, std::uint32_t serial, const unsigned char* page, std::size_t size) {
  end_stream(all, serial);  // one of the same serial before it has ended
  if (all->count == header_streams::most) return nullptr;
  header_streams::entry& added = all->streams[all->count];
  added.serial = serial;
  begin_headers(&added.headers, page, size);
  if (!added.headers.following) return nullptr;
  ++all->count;
  return &added.headers;
}

void end_stream(header_streams* all, std::uint32_t serial) {
  for (std::size_t i = 0; i < all->count; ++i) {
    if (all->streams[i].serial != serial) continue;
    forget_headers(&all->streams[i].headers);
    all->streams[i] = all->streams[--all->count];
    return;
  }
}

void forget_all_headers(header_streams* all) {
  all->count = 0;
  std::fill(std::begin(held_in_use), std::end(held_in_use), false);
}
