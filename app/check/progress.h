// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// The progress line on a terminal: once a run has gone on for more than a
// second, one line on standard error, rewritten in place at most four times
// a second, and cleared at the end and before the report goes on to the
// same terminal. What it says and when are worked out here from the counts
// and the time alone; the clock and the terminal are the caller's.

struct progress_counts {
  std::uint64_t files;        // done so far
  std::uint64_t files_found;  // of those, the ones with a finding (brendlum-check --quiet names them)
  std::uint64_t files_wrong;  // of those, the ones with a wrong page
  std::uint64_t bytes;        // read from them
};

struct progress_state {
  std::int64_t started_ms = 0;
  std::int64_t shown_ms = 0;    // when the line was written last
  std::size_t shown_width = 0;  // how wide it is on the terminal; 0 while none shows
};

inline constexpr std::int64_t progress_delay_ms = 1000;
inline constexpr std::int64_t progress_interval_ms = 250;
// Room for the longest text progress_update or progress_clear give.
inline constexpr std::size_t progress_text_size = 512;

// Whether a line is due at `now_ms`: more than progress_delay_ms from the
// start, and progress_interval_ms or more after the line before.
bool progress_due(const progress_state& state, std::int64_t now_ms);

// The bytes to write to the terminal at `now_ms` for `counts` (into `text`,
// which holds progress_text_size), or 0 when the line is not due: before
// progress_delay_ms from the start, or within progress_interval_ms of the
// line before. The line goes over the one before, blanking what is left of
// it: "\r1200 Dateien geprueft, 8 mit Befund, 3 mit falschen Seiten, 85.3 MB/s".
std::size_t progress_update(progress_state* state, const progress_counts& counts, std::int64_t now_ms, char* text);

// The bytes that blank the line and put the cursor at its start, or 0 when
// no line shows.
std::size_t progress_clear(progress_state* state, char* text);

// Where the line may go, as the system tells it.
struct progress_terminal {
  bool shown;          // standard error is a terminal
  bool shares_report;  // standard output goes to that terminal too
};
progress_terminal find_progress_terminal();

// Whether the run is in the terminal's foreground. A run sent to the
// background (`&`, Ctrl-Z and `bg`) writes no line and clears none, so that
// nothing crosses what the user types at the prompt, and a terminal set to
// stop background writers (`stty tostop`) does not stop the run for it.
bool progress_in_foreground();

// A steady clock, in milliseconds from an arbitrary start.
std::int64_t now_ms();

// The line as a run shows it on `terminal` (standard error), from the
// counts above: a signal that ends the run waits while a line is written.

// After a file: a new line when one is due and the run is in the
// foreground, which is asked only then, not for every file.
void show_progress_line(progress_state* state, const progress_terminal& terminal, const progress_counts& counts);

// Blanks the line, unless the run went to the background meanwhile and the
// report goes elsewhere: then it stays where it was, rather than have blanks
// written over the user's prompt.
void clear_progress_line(progress_state* state, const progress_terminal& terminal);
