// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "stream_codec.h"

// Whether a header packet is whole: its structure checked field by field,
// in code of our own (the programs link no codec library).
//
// Header packet `index` counts from 0 (the stream's first packet). What is
// checked:
// - Vorbis: 0 the identification header, 1 the comment header, 2 the setup
//   header, read whole (see vorbis_setup.h).
// - Opus: 0 OpusHead, 1 OpusTags.
// - FLAC: 0 the Ogg mapping packet with STREAMINFO, then one metadata block
//   each.
// - Speex: 0 the header, 1 the comments, then the extra headers, whose
//   layout is the encoder's own (each is whole).
// - Theora: 0 the identification header, 1 the comment header, 2 the setup
//   header (quantisation and Huffman tables).
//
// The comment headers (Vorbis, Opus, Speex and Theora comments, and every
// FLAC metadata block after STREAMINFO) may be of any size: cover art makes
// them megabytes. They are checked by comment_scan (comment_scan.h), which
// also takes them in pieces; check_header gives its verdict on the packet
// whole. The other headers are a few KiB: a walk holds them whole, up to
// most_held_header bytes. One longer than that is called not whole (field
// "Laenge"): no encoder writes one of even a quarter of it.

inline constexpr std::size_t most_held_header = 65536;

struct header_verdict {
  bool whole;
  // The header, in German: "Identifikations-Header", "Kommentar-Header",
  // "Setup-Header", "OpusHead", "OpusTags", "Ogg-FLAC-Header",
  // "STREAMINFO", "Metadatenblock VORBIS_COMMENT" (and the other block
  // types), "Speex-Header", "Zusatz-Header".
  const char* header;
  // The field that failed, in German ("Kanalzahl", "Codebuch: Laengen",
  // "Kommentarlaenge", ...), or null when whole.
  const char* field;
};

// The verdict on header packet `index` of a stream of `kind`, held whole in
// `packet`. An index past the stream's headers, or a stream of an unknown
// codec, is not whole (there is nothing to prove it by).
header_verdict check_header(const stream_kind& kind, std::uint32_t index, const unsigned char* packet,
                            std::size_t size);

// Whether header packet `index` is one that comment_scan takes in pieces
// (of any size); the others are held whole.
bool header_in_pieces(codec what, std::uint32_t index);

// The verdict on a header held whole that is longer than most_held_header.
header_verdict header_too_long(codec what, std::uint32_t index);
