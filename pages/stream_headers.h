// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "comment_scan.h"
#include "header_check.h"
#include "header_place.h"
#include "stream_codec.h"

// What a look follows of a logical stream's headers, page by page (the
// codecs' knowledge is codecs/): the codec its first packet names, which
// packets are its headers, and whether each is whole. A page of headers is
// one whose every packet, and part of a packet, is a header, whatever its
// granule position: cover art makes a comment header span pages of granule
// position -1.
//
// The comment headers (of any size) are scanned in pieces as pages bring
// them; the other headers, a few KiB, are held whole in a few buffers of
// the program's own, most_held_header bytes each, until they end.

struct stream_headers {
  stream_kind kind;
  bool following;              // its codec is known and headers are still to come
  std::uint32_t index;         // the header packet in progress, from 0
  std::uint64_t packet_bytes;  // of it so far
  unsigned char first[16];     // its first bytes (FLAC's last-block flag)
  bool in_pieces;              // scanned piece by piece, else held whole
  comment_scan scan;
  int slot;           // the buffer that holds it, or -1 (none free, or too long)
  int ended_slot;     // the buffer of a header that ended on the page before, let go of at the next
  bool called_whole;  // a wrong page of it was called whole on what had come of it
};

// What a page of a stream tells of its headers.
struct header_page {
  bool headers;  // every packet and part of a packet on the page is a header
  // Every header that ended on the page is whole, and the one that goes on
  // after it is so far; else the first that is not.
  bool whole;
  const char* header;
  const char* field;
  // A header ended not whole after a wrong page of it was called whole.
  bool disproves;
};

// The first page of a stream, `size` bytes at `page`: its first packet
// names the codec, and the page is followed as the others are.
void begin_headers(stream_headers* s, const unsigned char* page, std::size_t size);

// Follows the next page of the stream.
header_page follow_headers(stream_headers* s, const unsigned char* page, std::size_t size);

// A wrong page of headers was called whole: the header that goes on past
// it is to be whole too.
void called_whole(stream_headers* s);

// Where bit `bit` of byte `byte` of a page of headers lies, as the page was
// before that bit flipped: in a comment's text, or in which header and
// field. `before` is the stream as it was before the page was followed.
header_place place_of_bit(const stream_headers& before, const unsigned char* page, std::size_t size, std::size_t byte,
                          int bit);

// Whether the header that bit `bit` of byte `byte` of a page of headers
// lies in confirms that the bit flipped: the header ends on the page, is
// held whole with what came of it before (`before`, as in place_of_bit),
// and passes its check (check_header) with the bit set back and not as it
// is.
bool header_confirms_bit(const stream_headers& before, const unsigned char* page, std::size_t size, std::size_t byte,
                         int bit);

// The samples a FLAC stream's STREAMINFO gives in its first packet, on its
// first page at `page` (0 where not known, or not FLAC).
std::uint64_t flac_total_samples(const stream_headers& s, const unsigned char* page, std::size_t size);

// Lets go of what the stream holds.
void forget_headers(stream_headers* s);

// The streams whose headers a look follows: those that have begun and whose
// headers have not all come, a few at a time (a file's streams begin
// together, and their headers come first).
struct header_streams {
  static constexpr std::size_t most = 8;
  struct entry {
    std::uint32_t serial;
    stream_headers headers;
  };
  std::array<entry, most> streams{};
  std::size_t count = 0;
};

// The headers of stream `serial` being followed, or null.
stream_headers* headers_of(header_streams* all, std::uint32_t serial);
// Stream `serial` begins with the page at `page`: its headers, when its
// codec is known and there is room to follow them, else null.
stream_headers* begin_stream(header_streams* all, std::uint32_t serial, const unsigned char* page, std::size_t size);
// Its headers are no longer followed: they have all come, or it ended.
void end_stream(header_streams* all, std::uint32_t serial);
// At a walk's start: nothing followed, no buffer held.
void forget_all_headers(header_streams* all);
