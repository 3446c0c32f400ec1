// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "stream_codec.h"

// Where a byte of a header packet lies: in text, where a change leaves the
// audio unharmed (a comment's name or value, the vendor string, a FLAC
// picture's MIME type, description or data, padding), or else in which
// header and field (the Opus output gain, a Vorbis codebook, ...).

struct header_place {
  bool in_text;
  const char* header;  // as header_verdict names it
  const char* field;   // in German; null when the byte lies past where the header stopped parsing
};

// The place of bit `bit` (0 the least significant; it matters where fields
// share a byte) of byte `at` of header packet `index` of a stream of
// `kind`, held whole in `packet`. Give the packet as it ought to be (a
// flipped bit put back), so that every field lies where the encoder put
// it. A comment header may also be asked in pieces: see comment_scan.h.
header_place place_in_header(const stream_kind& kind, std::uint32_t index, const unsigned char* packet,
                             std::size_t size, std::size_t at, unsigned bit = 0);
