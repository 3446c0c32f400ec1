// SPDX-License-Identifier: MIT
#include "header_check.h"

#include "comment_scan.h"
#include "fixed_headers.h"
#include "theora_setup.h"
#include "vorbis_setup.h"

namespace {

// Sends each header packet to the check that fits its codec and index, and turns the result into
// one form of verdict. Headers that may be of any size go through the comment scan; the others are
// limited in length and then read whole, the first packet by its fixed layout and the setup
// headers by their own readers.
constexpr const char* setup_header = "Setup-Header";

// The reader's `failed` serves as both flag and field name: null means the header is whole.
header_verdict setup_verdict(const bit_reader& r) { return {r.failed == nullptr, setup_header, r.failed}; }

header_verdict check_first(const stream_kind& kind, const unsigned char* packet, std::size_t size) {
  switch (kind.what) {
    case codec::vorbis:
      return check_vorbis_identification(packet, size);
    case codec::opus:
      return check_opus_head(packet, size);
    case codec::flac:
      return check_flac_first(packet, size);
    case codec::speex:
      return check_speex_header(packet, size);
    case codec::theora:
      return check_theora_identification(packet, size);
    case codec::unknown:
      break;
  }
  return {false, "unbekannter Codec", nullptr};
}

}  // namespace

bool header_in_pieces(codec what, std::uint32_t index) {
  switch (what) {
    case codec::flac:
    case codec::speex:
      return index >= 1;
    case codec::vorbis:
    case codec::opus:
    case codec::theora:
      return index == 1;
    case codec::unknown:
      break;
  }
  return false;
}

header_verdict header_too_long(codec what, std::uint32_t index) {
  const char* header = index == 0 ? "Identifikations-Header" : setup_header;
  if (index == 0 && what == codec::opus) header = "OpusHead";
  if (index == 0 && what == codec::flac) header = "STREAMINFO";
  if (index == 0 && what == codec::speex) header = "Speex-Header";
  return {false, header, "Laenge"};
}

header_verdict check_header(const stream_kind& kind, std::uint32_t index, const unsigned char* packet,
                            std::size_t size) {
  // The index is compared only when the number of headers is known; otherwise a later packet is
  // still checked as a header.
  if (kind.what == codec::unknown || (kind.header_count_known && index >= kind.header_packets))
    return {false, "kein Header-Paket", nullptr};
  // This branch must come before the length limit, which would otherwise reject large comment
  // headers.
  if (header_in_pieces(kind.what, index)) {
    comment_scan scan;
    start_comments(&scan, kind, index);
    scan_comments(&scan, packet, size);
    return comments_verdict(scan);
  }
  if (size > most_held_header) return header_too_long(kind.what, index);
  if (index == 0) return check_first(kind, packet, size);
  // The channel count comes from `kind`, not from this packet.
  if (kind.what == codec::vorbis) return setup_verdict(read_vorbis_setup(packet, size, kind.channels));
  return setup_verdict(read_theora_setup(packet, size));
}
