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
// 2,049 of 2^32 cases, or the one its stream's next page should carry in 1,
// flags in their three defined bits in 7, one bit of the checksum in 32, the
// serial number of another wrong page of the stream in 1.

// The cause is one of the first kinds of findings.h, from checksum_bit to
// unexplained; safe_to_correct() there tells the first five, which change
// no content or hold stream headers only, where a tag editor writes.
struct wrong_page {
  finding cause;
  std::uint32_t old_value;  // sequence_number, header_flags, serial_number: the field's value before
  std::uint32_t byte;       // bit_flipped: the byte, from the page's start
  int bit;                  // bit_flipped: 0 the lowest
  // header_damaged, header_bit: the header, and the field.
  const char* header = nullptr;
  const char* field = nullptr;
};

// Bytes 5, 14 to 17 and 18 to 21 of a page.
inline constexpr int page_flags_offset = 5;
inline constexpr int page_serial_offset = 14;
inline constexpr int page_sequence_offset = 18;
// The header-type flag of a stream's first page.
inline constexpr unsigned char first_page_flag = 0x02;

// The serial number the whole page of `size` bytes at `page` had, if a
// change to its serial number alone moved its checksum from `stored` to
// `computed`.
std::uint32_t serial_before(const unsigned char* page, std::size_t size, std::uint32_t stored, std::uint32_t computed);

// What the look knows of a wrong page beside the page itself.
struct page_context {
  // Another wrong page of the same stream had the same serial_before, every
  // page of the stream from its first being wrong so: a serial number
  // changed for the whole stream gives that, and chance almost never does.
  bool serial_confirmed = false;
  // The stream is under way, and its next page should carry
  // `next_sequence`: an old sequence number that runs on from the page
  // before proves a renumbering by any step, as does 0 on a stream's first
  // page.
  bool sequence_known = false;
  std::uint32_t next_sequence = 0;
  // A program that takes another checksum for Ogg's gives every page of
  // the file that one: on the file's first page any of them is tried, on the
  // pages after only the one every page before carried.
  enum class variants : unsigned char { none, any, one };
  variants variants_tried = variants::none;
  finding variant = finding::checksum_zero;
  // What the page holds, as far as the stream's codec tells: told by its
  // granule position (0: stream headers alone) where the codec is not
  // known; else a page of headers or not, and whether the headers on it
  // are whole (else the first that is not).
  enum class holds : unsigned char { by_granule, headers, no_headers };
  holds content = holds::by_granule;
  bool headers_whole = true;
  const char* header = nullptr;
  const char* field = nullptr;
};

// The wrong checksum variants (checksum_zero to checksum_inverted).
constexpr bool is_variant(finding f) { return f >= finding::checksum_zero && f <= finding::checksum_inverted; }

// Explains the whole page of `size` bytes at `page`, which carries `stored`
// where `computed` is right.
wrong_page explain_wrong_page(const unsigned char* page, std::size_t size, std::uint32_t stored, std::uint32_t computed,
                              const page_context& context);
