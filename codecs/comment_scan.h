// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "header_check.h"
#include "header_place.h"

// The comment headers checked as pages bring them, piece by piece, in a
// record of a few words: a walk that holds only a window of the file can
// check a comment packet of any size (cover art of megabytes), and tell
// whether a given byte of it lies in a comment's text. The verdict is the
// same as check_header's on the packet whole, which is this scan fed once.
//
// What is scanned (see header_in_pieces):
// - Vorbis ("\x03vorbis"), Opus ("OpusTags"), Speex, Theora ("\x81theora")
//   comments: the vendor string's length, the count of comments, each
//   comment's length, all little-endian, within the packet, and each
//   comment a name and "=" (its first "=" not its first byte); Vorbis ends
//   in a framing bit. After them, padding is allowed in Vorbis (after the
//   framing bit) and Opus (zeros, or binary data that players keep); Speex
//   and Theora allow nothing.
// - FLAC, each metadata block after STREAMINFO: its type (1 to 6; 0, a
//   second STREAMINFO, the reserved types and 127 are not whole), the
//   last-block flag where the stream gives its count of headers (set on
//   the last header alone), its 24-bit length equal to the packet's size
//   less 4, and within it: VORBIS_COMMENT as above without a framing bit,
//   PICTURE's type (0 to 20) and lengths (big-endian), SEEKTABLE's points
//   (18 bytes each, sample numbers rising, placeholders last), APPLICATION's
//   identifier, CUESHEET's fixed part (only its length is checked), PADDING.
// - Speex's extra headers: anything, whole.
//
// A byte "in text" is one of a comment (name and value), the vendor string,
// a picture's MIME type, description or data, or padding: a change there
// leaves the audio unharmed.

enum class comment_part : std::uint8_t {
  prefix,
  vendor_length,
  vendor,
  count,
  comment_length,
  comment,
  framing,
  padding,  // after the comments, where allowed
  end,      // nothing more may come
  block_header,
  picture_type,
  mime_length,
  mime,
  description_length,
  description,
  picture_size,
  data_length,
  data,
  application_id,
  application_data,
  seek_point,
  cuesheet,
  block_padding,
  extra_header,
};

struct comment_scan {
  codec what;
  std::uint32_t index;
  const char* header;
  // FLAC: whether the stream gives its count of headers, and so whether
  // this block is to carry the last-block flag.
  bool last_flag_known;
  bool last_flag_expected;
  std::uint64_t at;  // bytes of the packet scanned
  comment_part part;
  std::uint32_t need;  // bytes left of a number (or of the prefix) being read
  std::uint64_t word;  // the number so far
  std::uint64_t left;  // bytes left of a text or a run
  std::uint32_t comments_left;
  std::uint64_t comment_start;  // where the comment being read begins
  bool name_seen;               // its name and "=" have been read
  std::uint64_t block_end;      // FLAC: where the block ends (UINT64_MAX: not known)
  std::uint32_t block_type;
  std::uint64_t last_seek;    // FLAC SEEKTABLE: the sample number of the last point
  std::uint32_t seek_points;  // FLAC SEEKTABLE: the points so far
  bool seek_placeholders;     // FLAC SEEKTABLE: a placeholder point has come
  const char* failed;         // the field that failed, or null
  std::uint64_t asked;        // the byte asked about (UINT64_MAX: none)
  unsigned asked_bit;
  header_place answer;  // where it lies, once scanned past it
};

inline constexpr std::uint64_t no_byte_asked = UINT64_MAX;

// Begins the scan of header packet `index` of a stream of `kind` (one
// that header_in_pieces takes in pieces). `asked` names a byte of the
// packet (with bit `asked_bit`, 0 the least significant) to tell the place
// of, or is no_byte_asked.
void start_comments(comment_scan* scan, const stream_kind& kind, std::uint32_t index,
                    std::uint64_t asked = no_byte_asked, unsigned asked_bit = 0);

// Scans the packet's next `size` bytes. Pieces may be of any size, 0
// included; a scan that has found a fault passes over the rest.
void scan_comments(comment_scan* scan, const unsigned char* piece, std::size_t size);

// After the packet's last piece: the verdict on it whole, and whether it is.
header_verdict comments_verdict(const comment_scan& scan);
bool comments_whole(const comment_scan& scan);

// Where the byte asked about lies: its header and field (null when the scan
// stopped at a fault before it), and whether it is in text.
header_place comments_place(const comment_scan& scan);
