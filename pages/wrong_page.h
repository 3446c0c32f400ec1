// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "findings.h"

// Why a page's checksum is wrong, as far as the checksum itself can tell
// (crc_algebra.h). The difference between the checksum a page carries and
// the one its bytes give fixes, for each field of the page, the one change
// to that field alone that explains it. Where that change is plausible, it
// is taken for the cause: a page whose only change is in its header fields
// holds its content unharmed, and a new checksum is all it lacks.
//
// A page whose content changed is taken for one of these only by chance: a
// random difference fits a sequence number within 1,024 of the page's own in
// 2,049 of 2^32 cases, flags in their three defined bits in 7, one bit of the
// checksum in 32, the serial number of another wrong page of the stream in 1.

// The cause is one of the first kinds of findings.h, from checksum_bit to
// unexplained; safe_to_correct() there tells the first five, which change
// no content or hold stream headers only, where a tag editor writes.
struct wrong_page {
  finding cause;
  std::uint32_t old_value;  // sequence_number, header_flags, serial_number: the field's value before
  std::uint32_t byte;       // bit_flipped: the byte, from the page's start
  int bit;                  // bit_flipped: 0 the lowest
};

// Bytes 5, 14 to 17 and 18 to 21 of a page.
inline constexpr int page_flags_offset = 5;
inline constexpr int page_serial_offset = 14;
inline constexpr int page_sequence_offset = 18;

// The serial number the whole page of `size` bytes at `page` had, if a
// change to its serial number alone moved its checksum from `stored` to
// `computed`.
std::uint32_t serial_before(const unsigned char* page, std::size_t size, std::uint32_t stored, std::uint32_t computed);

// Explains the whole page of `size` bytes at `page`, which carries `stored`
// where `computed` is right. `serial_confirmed`: another wrong page of the
// same stream had the same serial_before, which a serial number changed for
// the whole stream gives and chance almost never does.
wrong_page explain_wrong_page(const unsigned char* page, std::size_t size, std::uint32_t stored, std::uint32_t computed,
                              bool serial_confirmed);
