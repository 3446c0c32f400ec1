// SPDX-License-Identifier: MIT
#include "stream_codec.h"

#include <cstring>

namespace {

// Matches the magic bytes that open a stream's first packet to a codec and a header count, which
// ends_headers then uses to find where the headers stop. The stream_kind carries everything
// between the two steps; no state is kept here. Length is tested before bytes are read, so a short
// packet falls through to unknown.
bool starts_with(const unsigned char* packet, std::size_t size, const char* prefix, std::size_t length) {
  return size >= length && std::memcmp(packet, prefix, length) == 0;
}

// Bytes 68 to 71 of a Speex header: extra_headers, little-endian.
std::uint32_t speex_extra_headers(const unsigned char* packet) {
  // Each byte is widened before its shift: as a promoted int, 0x80 << 24 would overflow.
  return static_cast<std::uint32_t>(packet[68]) | static_cast<std::uint32_t>(packet[69]) << 8 |
         static_cast<std::uint32_t>(packet[70]) << 16 | static_cast<std::uint32_t>(packet[71]) << 24;
}

}  // namespace

stream_kind stream_kind_of(const unsigned char* first_packet, std::size_t size) {
  const unsigned char* p = first_packet;
  // The identification header holds the channels in byte 11.
  if (starts_with(p, size, "\x01vorbis", 7)) return {codec::vorbis, 3, true, size > 11 ? p[11] : 0u};
  if (starts_with(p, size, "OpusHead", 8)) return {codec::opus, 2, true, 0};
  if (starts_with(p, size, "\x80theora", 7)) return {codec::theora, 3, true, 0};
  // 0x7F "FLAC", major and minor version, then the count at bytes 7 and 8.
  if (starts_with(p, size,
                  "\x7F"
                  "FLAC",
                  5) &&
      size >= 9 && p[5] == 1) {
    const std::uint32_t after = static_cast<std::uint32_t>(p[7]) << 8 | p[8];
    // Bytes 0x00 0x03 give 4 headers; a zero count gives 1, marked not known.
    return {codec::flac, 1 + after, after != 0, 0};
  }
  if (starts_with(p, size, "Speex   ", 8) && size >= 80) {
    const std::uint32_t extra = speex_extra_headers(p);
    if (extra > most_speex_extra_headers) return {codec::speex, 2, false, 0};
    return {codec::speex, 2 + extra, true, 0};
  }
  return {codec::unknown, 0, false, 0};
}

bool ends_headers(const stream_kind& kind, std::uint32_t index, const unsigned char* packet, std::size_t size) {
  // With 3 headers, index 2 is the last; with 0, index 0 already ends them.
  if (kind.what != codec::flac || kind.header_count_known) return index + 1 >= kind.header_packets;
  // The 9 mapping bytes and the 4-byte "fLaC" marker precede STREAMINFO's block header.
  const std::size_t flag_at = index == 0 ? 13 : 0;
  return size > flag_at && (packet[flag_at] & 0x80) != 0;
}
