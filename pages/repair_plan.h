// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "findings.h"

// What brendlum-repair does with a wrong page, from the look's verdict on it
// (wrong_page.h, findings.h): write the right checksum, set back the one bit
// the checksum pins down, or leave the page as it is, so that its damage
// stays visible to every tool.
//
// - Proved stale (a header field, the checksum's own bit, a wrong checksum
//   variant), stream headers whose packets all pass their checks, and a bit
//   other in a tag's text (which may be the user's own edit, and is kept):
//   the right checksum.
// - One flipped bit, in audio or video or in a header outside a tag's text:
//   the bit set back, on a page of at most most_set_back_size bytes. Up to
//   that size the checksum has Hamming distance 4, so damage of two or
//   three bits never looks like one flipped bit, and random damage does in
//   about 8 * size of 2^32 cases (1 in 46,888 at the largest). On a larger
//   page the bit is set back only when the codec confirms it (every whole
//   FLAC frame's CRC-8 and CRC-16 right after and not before; a header that
//   parses after and not before; bit_confirm.h, stream_headers.h), which
//   the walk tells in codec_confirms; else the page is left, and the
//   look's line says where the bit is.
// - Anything else, and a verdict the rest of the file took back (a serial
//   number, a checksum variant or stream headers disproved): left. So are
//   stream headers of a codec the look does not know, which it names by
//   their granule position alone: nothing checked their packets, and a
//   damaged page of them looks the same.
//
// Pages inside which another whole page begins, and pages that reach past
// the end of the file, are never wrong pages: the look names them cut and
// unfinished, and the plan never sees them. plan_repair() leaves them all
// the same, should it be asked.

inline constexpr std::size_t most_set_back_size = 11450;

enum class repair_action : unsigned char {
  restamp,       // the right checksum written
  set_bit_back,  // one byte written: the bit as it was, the checksum then right
  leave,         // nothing written
};

// Why a page is left.
enum class left_because : unsigned char {
  nothing,            // not left
  not_proved,         // the look cannot tell the cause: unexplained, a header that does not parse
  too_large,          // one bit proved flipped on a page larger than most_set_back_size, unconfirmed
  disproved,          // the explanation was taken back later in the file
  not_whole,          // cut by another page, or reaching past the file
  headers_unchecked,  // stream headers of a codec not known: taken for headers by the granule position alone
};

// What the plan knows of a wrong page.
struct page_verdict {
  finding cause;                // a reason of a wrong page (is_reason)
  std::size_t size;             // the page's bytes
  bool whole = true;            // neither cut by another page nor reaching past the file
  bool disproved = false;       // the file takes back this kind of explanation
  bool codec_confirms = false;  // a larger page: the codec confirms the bit
  // Stream headers: the codec is known, and its packets were checked; else
  // the look took the page for headers by its granule position alone.
  bool headers_checked = true;
};

struct repair_step {
  repair_action action;
  left_because why;
};

repair_step plan_repair(const page_verdict& verdict);

// The verdicts the rest of a file can take back, and the finding that takes
// them back: a serial number, a checksum variant, stream headers.
bool disproved_in(const file_findings& found, finding cause);
