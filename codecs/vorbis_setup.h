// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "bit_reader.h"

// The Vorbis setup header ("\x05vorbis"), read whole: the codebooks, the
// time-domain placeholders, the floors, residues, mappings and modes, the
// framing bit, and nothing after it but the last byte's unused bits. The
// mappings' layout depends on the stream's channels (from the
// identification header). Nothing is allocated: a codebook's lengths are
// checked as they are read, and what later parts refer to of each codebook
// is kept in a table on the stack.
//
// Returns the reader as it stopped: `failed` names the field that did not
// hold, or is null; when `asked_at` names a byte (with bit `asked_bit`, 0
// the least significant), `asked_field` names the field that holds it, or
// is null when the reading stopped before it.
bit_reader read_vorbis_setup(const unsigned char* packet, std::size_t size, std::uint32_t channels,
                             std::size_t asked_at = SIZE_MAX, unsigned asked_bit = 0);
