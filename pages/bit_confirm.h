// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// Whether a FLAC stream's audio confirms that bit `bit` (0 the lowest) of
// byte `byte` flipped on the wrong whole page of `size` bytes at `page`,
// as the page's checksum says: the bit lies in a packet whole on the page
// (begun and ended there), which is a frame, and with the bit set back
// every whole frame on the page has its CRC-8 and CRC-16 right, where as
// the page is that frame has not.
//
// A page larger than the checksum vouches for alone (repair_plan.h) has its
// bit set back on that word: damage of more bits that the page's checksum
// takes for one leaves the frame's CRCs wrong but in about 1 of 2^24 cases.
bool flac_frames_confirm(const unsigned char* page, std::size_t size, std::size_t byte, int bit);
