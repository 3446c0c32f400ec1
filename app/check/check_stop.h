// SPDX-License-Identifier: MIT
#pragma once

struct mend_list;
struct progress_state;
struct progress_terminal;

// brendlum-check ended by a signal (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT, ...,
// and SIGSEGV and its kin when another process sends them): at the walk's
// next block or the next file (end_request.h), the progress line is
// cleared, the report written out with the lines of every file finished
// (and what is owed of a file cut: its JSON object closed, the -q line of
// a file brendlum-repair changed),
// then the list gets every name found so far, whole, and the program ends
// by that signal, as the shell expects (status 128 + its number). A second
// signal, while that waits (on a reader of the report that has stopped
// reading), ends the program at once: the list gets every name found so
// far, once a change to the list or to the progress line under way is
// finished. Only SIGKILL cannot be caught; a real fault, and an abort() of
// the program's own, keep their default action. A signal the program was
// started ignoring stays ignored. On Windows the same for Ctrl-C,
// Ctrl-Break and the console closed, but for a second Ctrl-C, which ends
// the program as it always does.

// Puts the handlers in place for the run's list, progress line and
// terminal, which the handlers may touch whenever no change holds them off.
// `finish_report` puts in the report, before it is written out, what the
// run owes it of a file that the end cuts (check_run.cc).
void stop_cleanly_on_signals(mend_list* list, progress_state* progress, const progress_terminal* terminal,
                             void (*finish_report)());

// While it lives, a signal that ends the program waits; it takes effect
// when the last one ends.
struct stop_held {
  stop_held();
  stop_held(const stop_held&) = delete;
  stop_held& operator=(const stop_held&) = delete;
  ~stop_held();
};
