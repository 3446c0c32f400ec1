// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "stream_codec.h"

// What a look keeps of the logical streams of a file, by serial number, in
// room of its own: a file of many streams (a long chain) only loses track of
// some of them, never the walk.

// The streams whose last page (end of stream, flag 0x04) has not yet come,
// in the order they began, each with the sequence number its next page
// should carry. A chained file ends each link's streams before the next
// begins, so only the streams of one link are open at a time.
struct open_stream {
  std::uint32_t serial;
  std::uint32_t next_sequence;
  bool packet_open;             // its latest page's last packet goes on in a page to come
  codec what;                   // the codec its first packet named, where the look knows it (stream_headers.h)
  std::uint64_t granule;        // its latest page's granule position (all ones: none)
  std::uint64_t total_samples;  // FLAC: the samples its STREAMINFO gives, 0 where not known
};
struct open_streams {
  static constexpr std::size_t most = 256;
  std::array<open_stream, most> stream{};
  std::size_t count = 0;
};

// Pages missing from a stream before the page noted: `count` sequence
// numbers from `first` on; none when count is 0.
struct missing_pages {
  std::uint32_t first;
  std::uint32_t count;
};

// What a page tells of its stream.
struct stream_page {
  std::uint32_t serial;
  std::uint32_t sequence;       // its page sequence number
  unsigned char flags;          // its header-type flags
  bool packet_open;             // its last lacing value is 255: its last packet goes on
  codec what;                   // on a stream's first page: its codec, where known
  std::uint64_t granule;        // its granule position
  std::uint64_t total_samples;  // on a stream's first page: FLAC's total samples, or 0
};

// Notes a page, and tells the pages it finds missing: those its sequence
// number jumps over. A stream's first page, the first after its last (a
// new stream), and a number that goes back or repeats miss none.
missing_pages note_stream_page(open_streams* open, const stream_page& page);

// Stream `serial`, while it is open; else null.
const open_stream* open_stream_of(const open_streams& open, std::uint32_t serial);

// The codec stream `serial`, open, carries: unknown where the look does
// not know it, or the stream is not open.
codec codec_of(const open_streams& open, std::uint32_t serial);

// A serial number changed for a whole stream leaves every page of it wrong,
// from its first, each with the same serial number before (serial_before).
// For each stream whose first page was wrong, the look keeps that serial
// before, where among the pages in hand the stream's latest wrong page lies
// (if it is still there), whether a page was called serial changed, and
// whether a page broke the pattern: one that is right, or wrong with another
// serial before.
struct serial_guesses {
  static constexpr std::size_t most = 64;
  static constexpr std::size_t not_in_hand = SIZE_MAX;
  struct guess {
    std::uint32_t serial;
    std::uint32_t before;
    std::size_t in_hand;
    bool claimed;  // a page was called serial changed
    bool broken;   // a page of the stream was right, or had another serial before
  };
  std::array<guess, most> guesses{};
  std::size_t count = 0;
  std::size_t next_to_reuse = 0;
};

inline constexpr std::size_t no_match = SIZE_MAX - 1;

// What a page tells of its stream's serial number.
struct serial_match {
  // The page is proved serial changed: where among the pages in hand the
  // stream's previous wrong page lies, which is so too (not_in_hand when it
  // is no longer in hand); or no_match.
  std::size_t confirms;
  // The stream's pages were called serial changed, and this page breaks the
  // pattern.
  bool disproves;
};

// Whether a guess of `guesses` stands: a page that breaks none and begins
// no stream matches nothing.
bool any_guess_stands(const serial_guesses& guesses);

// Whether match_serial_guess compares or keeps the serial_before of a wrong
// page of stream `serial`: on a stream's first page, and while the stream's
// guess stands. Elsewhere it is not looked at, and need not be worked out.
bool serial_before_wanted(const serial_guesses& guesses, std::uint32_t serial, bool first_of_stream);

// Page `in_hand` of stream `serial`, a stream's first page when
// `first_of_stream`: wrong with `before` its serial_before, or right.
serial_match match_serial_guess(serial_guesses* guesses, std::uint32_t serial, bool first_of_stream, bool wrong,
                                std::uint32_t before, std::size_t in_hand);

// The pages in hand are walked: none of the guesses' pages is in hand any
// more.
void pages_left_hand(serial_guesses* guesses);
