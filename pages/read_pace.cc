// SPDX-License-Identifier: MIT
#include "read_pace.h"

#include <algorithm>

namespace {

// Whether this round so far went slower, byte for byte, than the settled
// way's last round, by `times`.
bool slower_than_settled(const read_pace& p, std::uint64_t times) {
  return p.nanoseconds * p.settled_bytes > times * p.settled_nanoseconds * p.bytes;
}

void next_round(read_pace* p) {
  p->blocks = 0;
  p->nanoseconds = 0;
  p->bytes = 0;
}

// A trial ends: its way is settled on when it went faster, else the way
// settled on before stays, tried again later than last time.
void end_trial(read_pace* p, bool faster) {
  p->trying = false;
  if (faster) {
    // Soon a trial of the way left, which may have been slow for a moment
    // only.
    p->settled_nanoseconds = p->nanoseconds;
    p->settled_bytes = p->bytes;
    p->rounds_between = 1;
  } else {
    p->ahead = !p->ahead;
    p->rounds_between = std::clamp(2 * p->rounds_between, least_rounds_after_loss, most_rounds_between);
  }
  p->rounds_to_trial = p->rounds_between;
  next_round(p);
}

void end_settled_round(read_pace* p) {
  p->settled_nanoseconds = p->nanoseconds;
  p->settled_bytes = p->bytes;
  if (p->rounds_to_trial == 0) {
    p->trying = true;
    p->ahead = !p->ahead;
  } else {
    --p->rounds_to_trial;
  }
  next_round(p);
}

}  // namespace

bool read_ahead_next(read_pace* pace, bool was_ahead, std::uint64_t nanoseconds, std::size_t bytes) {
  read_pace& p = *pace;
  const bool counted = was_ahead == p.ahead && was_ahead == p.last_ahead;
  p.last_ahead = was_ahead;
  if (!counted) return p.ahead;
  ++p.blocks;
  p.nanoseconds += nanoseconds;
  p.bytes += bytes;
  if (p.trying && slower_than_settled(p, 2)) {
    end_trial(&p, false);  // far behind from the start: given up at once
  } else if (p.blocks == blocks_a_round) {
    if (p.trying) {
      end_trial(&p, !slower_than_settled(p, 1));
    } else {
      end_settled_round(&p);
    }
  }
  return p.ahead;
}
