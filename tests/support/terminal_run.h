// SPDX-License-Identifier: MIT
#pragma once

// A program run on a terminal of its own, as a user meets it there: what
// the terminal got, and what went to pipes. Linux only; the program may be a
// Windows one under Wine.

#include <functional>
#include <string>

#include "launch.h"

struct terminal_run {
  std::string terminal;  // every byte the terminal got
  std::string out;       // standard output, when it went to a pipe
  std::string err;       // standard error, when it went to a pipe
  int status = -1;       // as finished::status; -1 when it was still running after a minute
};

// Called while the program runs, each time nothing has come from it for a
// moment, with the program and what came so far: it may act as a user at the
// terminal would (press a key).
using at_quiet_moment = std::function<void(running& child, const terminal_run& so_far)>;

// Starts `how` on a new terminal (launch::terminal) and leaves the terminal
// and the pipes unread for the first `hold_ms`, so that a program that writes
// much waits on them meanwhile. Then reads them until the program has ended
// and nothing more comes, calling `at_quiet` (when given) at each quiet
// moment before that; not to their end, which Wine's own processes may hold
// off. A program still running after a minute is killed, and the test fails.
terminal_run run_on_terminal(launch how, int hold_ms = 0, const at_quiet_moment& at_quiet = {});
