// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "bit_reader.h"

// The Theora setup header ("\x82theora"), read whole: the loop filter
// limits, the AC and DC scales, the base matrices, the quantisation ranges
// of each of the six (intra and inter, three planes), and the 80 Huffman
// trees (at most 32 tokens each, no codeword longer than 32 bits); after
// them nothing but the last byte's unused bits. Nothing is allocated.
//
// Returns the reader as it stopped, as read_vorbis_setup does.
bit_reader read_theora_setup(const unsigned char* packet, std::size_t size, std::size_t asked_at = SIZE_MAX,
                             unsigned asked_bit = 0);
