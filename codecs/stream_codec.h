// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// Which codec a logical stream carries, told from its first packet (the
// first packet of the page that begins the stream), and how many of its
// packets are headers.

enum class codec { unknown, vorbis, opus, flac, speex, theora };

struct stream_kind {
  codec what;
  // The packets that are headers, the first one counted. When not known
  // (header_count_known false) the least the stream has: FLAC whose first
  // packet gives no count (its headers end at the metadata block with the
  // last-block flag, see ends_headers), a Speex header whose count of extra
  // headers is past belief (the header check rejects it), an unknown codec
  // (0: the caller keeps its rule by granule position).
  std::uint32_t header_packets;
  bool header_count_known;
  // Vorbis: the channels the identification header gives, which the setup
  // header's layout depends on; 0 for the other codecs.
  std::uint32_t channels;
};

// Vorbis ("\x01vorbis"): 3 headers. Opus ("OpusHead"): 2. FLAC
// ("\x7F" "FLAC", mapping version 1): the first packet and the count of
// header packets after it that it gives (16 bits, big-endian; 0 is not
// known). Speex ("Speex   "): 2 and the extra headers its header names.
// Theora ("\x80theora"): 3. Anything else, or a first packet too short to
// hold its count: unknown.
stream_kind stream_kind_of(const unsigned char* first_packet, std::size_t size);

// Whether header packet `index` (from 0) of a stream of `kind` is its last
// header. `packet` holds the packet's first `size` bytes; only FLAC whose
// count is not known looks at them (the last-block flag of its metadata
// block, byte 0; of STREAMINFO, byte 13, in the first packet). A stream
// whose count is not known otherwise ends its headers at header_packets.
bool ends_headers(const stream_kind& kind, std::uint32_t index, const unsigned char* packet, std::size_t size);

// The most extra headers a Speex header is believed to name; speexenc
// writes 0.
inline constexpr std::uint32_t most_speex_extra_headers = 16;
