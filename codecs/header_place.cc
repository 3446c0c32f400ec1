// SPDX-License-Identifier: MIT
#include "header_place.h"

#include "comment_scan.h"
#include "fixed_headers.h"
#include "header_check.h"
#include "theora_setup.h"
#include "vorbis_setup.h"

// Hands the asked byte and bit to the reader for that kind of header, so that the parse itself
// tells which field covers them.
header_place place_in_header(const stream_kind& kind, std::uint32_t index, const unsigned char* packet,
                             std::size_t size, std::size_t at, unsigned bit) {
  // A packet of 30 bytes has places 0 to 29, so 30 already names no header.
  if (kind.what == codec::unknown || at >= size) return {false, nullptr, nullptr};
  if (header_in_pieces(kind.what, index)) {
    comment_scan scan;
    start_comments(&scan, kind, index, at, bit);
    scan_comments(&scan, packet, size);
    return comments_place(scan);
  }
  if (index == 0) return place_in_first_header(kind.what, packet, size, at, bit);
  // Vorbis mappings are laid out by the channel count, which the setup packet is read with.
  const bit_reader r = kind.what == codec::vorbis ? read_vorbis_setup(packet, size, kind.channels, at, bit)
                                                  : read_theora_setup(packet, size, at, bit);
  return {false, "Setup-Header", r.asked_field};
}
