// SPDX-License-Identifier: MIT
#include "read_pace.h"

#include <algorithm>

namespace {

// This round so far but its slowest block: one block that had to wait for
// something else (a fault, an interrupt, another program) says nothing of
// the way.
struct timed {
  std::uint64_t nanoseconds;
  std::uint64_t bytes;
};
timed round_but_slowest(const read_pace& p) {
  return {p.nanoseconds - p.slowest_nanoseconds, p.bytes - p.slowest_bytes};
}

// Whether `t` took longer, byte for byte, than `times` / `per` of the
// settled way's pace.
bool slower_than_settled(const read_pace& p, const timed& t, std::uint64_t times, std::uint64_t per) {
  return per * t.nanoseconds * p.settled_bytes > times * p.settled_nanoseconds * t.bytes;
}

void next_round(read_pace* p) {
  p->blocks = 0;
  p->nanoseconds = p->bytes = 0;
  p->slowest_nanoseconds = p->slowest_bytes = 0;
}

// A trial ends: its way is settled on when it won, else the way settled on
// before stays, tried again later than last time.
void end_trial(read_pace* p, bool faster) {
  p->trying = false;
  if (!faster && p->settled_bytes != 0) {
    const std::uint64_t at_settled_pace = p->settled_nanoseconds * p->trial_bytes / p->settled_bytes;
    if (p->trial_nanoseconds > at_settled_pace) p->lost_nanoseconds += p->trial_nanoseconds - at_settled_pace;
  }
  if (faster) {
    // Soon a trial of the way left, which may have been slow for a moment
    // only.
    const timed t = round_but_slowest(*p);
    p->settled_nanoseconds = t.nanoseconds;
    p->settled_bytes = t.bytes;
    p->rounds_between = 1;
  } else {
    p->ahead = !p->ahead;
    p->rounds_between = std::clamp(2 * p->rounds_between, least_rounds_after_loss, most_rounds_between);
  }
  p->rounds_to_trial = p->rounds_between;
  next_round(p);
}

// The settled way's pace: half its last round, half the pace before, so
// that one slow round or one fast one moves it by half.
void end_settled_round(read_pace* p) {
  const timed t = round_but_slowest(*p);
  if (p->settled_bytes == 0) {
    p->settled_nanoseconds = t.nanoseconds;
    p->settled_bytes = t.bytes;
  } else {
    p->settled_nanoseconds = (p->settled_nanoseconds + t.nanoseconds) / 2;
    p->settled_bytes = (p->settled_bytes + t.bytes) / 2;
  }
  if (p->rounds_to_trial != 0) {
    --p->rounds_to_trial;
  } else if (p->lost_nanoseconds * walked_per_lost <= p->walked_nanoseconds) {
    p->trying = true;
    p->ahead = !p->ahead;
    p->trial_nanoseconds = p->trial_bytes = 0;
  }
  next_round(p);
}

}  // namespace

bool read_ahead_next(read_pace* pace, bool was_ahead, std::uint64_t nanoseconds, std::size_t bytes) {
  read_pace& p = *pace;
  p.walked_nanoseconds += nanoseconds;
  if (p.trying) {
    p.trial_nanoseconds += nanoseconds;
    p.trial_bytes += bytes;
  }
  p.in_a_row = was_ahead == p.last_ahead ? p.in_a_row + 1 : 1;
  p.last_ahead = was_ahead;
  const bool counted = was_ahead == p.ahead && p.in_a_row > blocks_settling;
  if (!counted) {
    // The last block that settles a trial: past a wake, so one that takes
    // four times the settled pace says the trial has lost already.
    if (p.trying && was_ahead == p.ahead && p.in_a_row == blocks_settling && p.settled_bytes != 0 &&
        slower_than_settled(p, {nanoseconds, bytes}, 4, 1))
      end_trial(&p, false);
    return p.ahead;
  }
  ++p.blocks;
  p.nanoseconds += nanoseconds;
  p.bytes += bytes;
  if (nanoseconds >= p.slowest_nanoseconds) {
    p.slowest_nanoseconds = nanoseconds;
    p.slowest_bytes = bytes;
  }
  if (p.trying && p.blocks >= 2 && slower_than_settled(p, round_but_slowest(p), 2, 1)) {
    end_trial(&p, false);  // far behind from the start: given up at once
  } else if (p.blocks == blocks_a_round) {
    if (p.trying) {
      // Reading ahead must be an eighth faster than alone, whichever is
      // tried: two ways about as fast do not take turns on a moment's
      // difference, and the second processor is used only where it pays.
      const timed t = round_but_slowest(p);
      end_trial(&p, p.ahead ? !slower_than_settled(p, t, 7, 8) : !slower_than_settled(p, t, 8, 7));
    } else {
      end_settled_round(&p);
    }
  }
  return p.ahead;
}
