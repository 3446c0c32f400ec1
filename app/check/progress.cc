// SPDX-License-Identifier: MIT
#include "progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "check_stop.h"
#include "check_texts.h"
#include "report.h"

namespace {

// Copies `text` without its ending zero and returns the place after it, so calls chain and the
// line's length is a difference of pointers.
char* put(char* at, const char* text) { return std::copy_n(text, std::strlen(text), at); }

// "\r", the line, and blanks and as many steps back over what is left of a
// longer line before.
static_assert(1 + 2 * longest(progress_line) <= progress_text_size);

}  // namespace

// A cleared line (shown_width 0) is due again without waiting out the interval, though never
// before the starting delay has passed.
bool progress_due(const progress_state& state, std::int64_t now_ms) {
  return now_ms - state.started_ms > progress_delay_ms &&
         (state.shown_width == 0 || now_ms - state.shown_ms >= progress_interval_ms);
}

std::size_t progress_update(progress_state* state, const progress_counts& counts, std::int64_t now_ms, char* text) {
  if (!progress_due(*state, now_ms)) return 0;
  const std::int64_t elapsed = now_ms - state->started_ms;
  char* at = put(text, "\r");
  char* const line = at;
  // Megabytes (10^6 bytes) a second, to a tenth.
  const std::uint64_t tenths = counts.bytes / (static_cast<std::uint64_t>(elapsed) * 100);
  // For example, 5,000,000 bytes in 2,000 ms give 5,000,000 / 200,000 = 25 tenths, passed on as 2
  // and 5.
  at = put_message(at, progress_line[report_language()],
                   {counts.files, counts.files_found, counts.files_wrong, tenths / 10, tenths % 10});
  const auto width = static_cast<std::size_t>(at - line);
  // Spaces over what is left of a longer line before, and back.
  if (width < state->shown_width) {
    // A line of 37 after one of 40 gets three blanks and three steps back, leaving the cursor at
    // its own end.
    const std::size_t blank = state->shown_width - width;
    at = std::fill_n(at, blank, ' ');
    at = std::fill_n(at, blank, '\b');
  }
  state->shown_ms = now_ms;
  // The blanks are not counted: they have already wiped the longer line's rest.
  state->shown_width = width;
  return static_cast<std::size_t>(at - text);
}

// Forgets the width too, so a second call in a row gives 0 bytes.
std::size_t progress_clear(progress_state* state, char* text) {
  if (state->shown_width == 0) return 0;
  char* at = put(text, "\r");
  at = std::fill_n(at, state->shown_width, ' ');
  at = put(at, "\r");
  state->shown_width = 0;
  return static_cast<std::size_t>(at - text);
}

// From a steady clock, which setting the system's time does not move; only differences between two
// readings mean anything.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {

void write_to_terminal(const char* text, std::size_t size) {
  if (size > 0) std::fwrite(text, 1, size, stderr);
}

}  // namespace

void show_progress_line(progress_state* state, const progress_terminal& terminal, const progress_counts& counts) {
  const std::int64_t now = now_ms();
  if (!terminal.shown || !progress_due(*state, now) || !progress_in_foreground()) return;
  const stop_held held;
  char text[progress_text_size] = {};
  // The argument is evaluated before the call is entered, so `text` is filled by the time it is
  // written.
  write_to_terminal(text, progress_update(state, counts, now, text));
}

void clear_progress_line(progress_state* state, const progress_terminal& terminal) {
  const stop_held held;
  char text[progress_text_size] = {};
  const std::size_t size = progress_clear(state, text);
  // The state counts as cleared even when nothing is written here.
  if (size > 0 && (terminal.shares_report || progress_in_foreground())) write_to_terminal(text, size);
}
