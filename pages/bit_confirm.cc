// SPDX-License-Identifier: MIT
#include "bit_confirm.h"

#include <cstring>

#include "flac_frame.h"
#include "page_packets.h"

namespace {

constexpr unsigned char continued_flag = 0x01;

// The frame the bit lies in, with the bit set back; a page holds less than
// this.
unsigned char frame_after[65536];

}  // namespace

bool flac_frames_confirm(const unsigned char* page, std::size_t size, std::size_t byte, int bit) {
  bool others_right = true;
  bool in_whole_frame = false;
  bool wrong_before = false;
  bool right_after = false;
  bool first = true;
  for_each_part(page, [&](const packet_part& part) {
    // The page's first packet is begun on the page before when the page
    // says it goes on with one.
    const bool begun_before = first && (page[5] & continued_flag) != 0;
    const bool whole = part.ends && !begun_before && part.offset + part.size <= size;
    first = false;
    if (!whole) return true;
    const unsigned char* const frame = page + part.offset;
    if (byte < part.offset || byte >= part.offset + part.size) {
      others_right = others_right && flac_frame_right(frame, part.size);
      return others_right;
    }
    in_whole_frame = true;
    wrong_before = !flac_frame_right(frame, part.size);
    std::memcpy(frame_after, frame, part.size);
    frame_after[byte - part.offset] ^= static_cast<unsigned char>(1U << bit);
    right_after = flac_frame_right(frame_after, part.size);
    return true;
  });
  return others_right && in_whole_frame && wrong_before && right_after;
}
