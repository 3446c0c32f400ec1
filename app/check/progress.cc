// SPDX-License-Identifier: MIT
#include "progress.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>

namespace {

char* put(char* at, const char* text) { return std::copy_n(text, std::strlen(text), at); }

// The longest number, 20 digits, fits: progress_text_size leaves room.
char* put_number(char* at, std::uint64_t number) { return std::to_chars(at, at + 20, number).ptr; }

}  // namespace

bool progress_due(const progress_state& state, std::int64_t now_ms) {
  return now_ms - state.started_ms > progress_delay_ms &&
         (state.shown_width == 0 || now_ms - state.shown_ms >= progress_interval_ms);
}

std::size_t progress_update(progress_state* state, const progress_counts& counts, std::int64_t now_ms, char* text) {
  if (!progress_due(*state, now_ms)) return 0;
  const std::int64_t elapsed = now_ms - state->started_ms;
  char* at = put(text, "\r");
  char* const line = at;
  at = put(put_number(at, counts.files), counts.files == 1 ? " Datei geprueft, " : " Dateien geprueft, ");
  at = put(put_number(at, counts.files_found), " mit Befund, ");
  at = put(put_number(at, counts.files_wrong), " mit falschen Seiten, ");
  // Megabytes (10^6 bytes) a second, to a tenth.
  const std::uint64_t tenths = counts.bytes / (static_cast<std::uint64_t>(elapsed) * 100);
  at = put(put_number(at, tenths / 10), ".");
  at = put(put_number(at, tenths % 10), " MB/s");
  const auto width = static_cast<std::size_t>(at - line);
  // Spaces over what is left of a longer line before, and back.
  if (width < state->shown_width) {
    const std::size_t blank = state->shown_width - width;
    at = std::fill_n(at, blank, ' ');
    at = std::fill_n(at, blank, '\b');
  }
  state->shown_ms = now_ms;
  state->shown_width = width;
  return static_cast<std::size_t>(at - text);
}

std::size_t progress_clear(progress_state* state, char* text) {
  if (state->shown_width == 0) return 0;
  char* at = put(text, "\r");
  at = std::fill_n(at, state->shown_width, ' ');
  at = put(at, "\r");
  state->shown_width = 0;
  return static_cast<std::size_t>(at - text);
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
