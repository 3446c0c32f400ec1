// SPDX-License-Identifier: MIT
// The progress line: nothing in the first second, then at most four lines a
// second, each over the one before, and a clear that leaves the terminal's
// line blank.

#include "progress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct progress_step {
  std::int64_t at_ms;  // from the start
  progress_counts counts;
  std::string written;  // what goes to the terminal then
};

std::string update(progress_state* state, const progress_counts& counts, std::int64_t at_ms) {
  char text[progress_text_size];
  return {text, progress_update(state, counts, state->started_ms + at_ms, text)};
}

std::string clear(progress_state* state) {
  char text[progress_text_size];
  return {text, progress_clear(state, text)};
}

TEST(progress, the_line_comes_after_a_second_and_at_most_four_times_a_second) {
  const std::string line1 = "1 Datei geprueft, 0 mit Befund, 0 mit falschen Seiten, 0.3 MB/s";
  const std::string line2 = "9 Dateien geprueft, 4 mit Befund, 2 mit falschen Seiten, 4.1 MB/s";
  const std::string line3 = "10 Dateien geprueft, 4 mit Befund, 2 mit falschen Seiten, 1204.5 MB/s";
  const std::string line4 = "11 Dateien geprueft, 5 mit Befund, 3 mit falschen Seiten, 0.0 MB/s";
  const progress_step steps[] = {
      {0, {0, 0, 0, 0}, ""},
      {999, {1, 0, 0, 1000}, ""},
      {1000, {1, 0, 0, 1000}, ""},
      {1001, {1, 0, 0, 300300}, "\r" + line1},
      {1250, {9, 4, 2, 5000000}, ""},
      {1251, {9, 4, 2, 5131000}, "\r" + line2},
      {1300, {10, 4, 2, 5131000}, ""},
      {1500, {10, 4, 2, 1806750000}, ""},
      {1501, {10, 4, 2, 1808000000}, "\r" + line3},
      {5000, {11, 5, 3, 5}, "\r" + line4 + "   \b\b\b"},  // shorter: the rest of the line before blanked
  };
  progress_state state;
  state.started_ms = 123456789;
  for (const progress_step& s : steps) EXPECT_EQ(update(&state, s.counts, s.at_ms), s.written) << "at " << s.at_ms;
  EXPECT_EQ(clear(&state), std::string("\r").append(line4.size(), ' ').append("\r"));
  EXPECT_EQ(clear(&state), "") << "cleared twice";
  // After a clear the next line is due at once, and has nothing to blank.
  EXPECT_EQ(update(&state, {12, 5, 3, 5}, 5001),
            "\r12 Dateien geprueft, 5 mit Befund, 3 mit falschen Seiten, 0.0 MB/s");
}

TEST(progress, a_run_that_ends_within_a_second_shows_and_clears_nothing) {
  progress_state state;
  state.started_ms = -50;
  EXPECT_EQ(update(&state, {100000, 100000, 100000, 999999999999}, 1000), "");
  EXPECT_EQ(clear(&state), "");
}

TEST(progress, the_longest_line_fits) {
  progress_state state;
  state.shown_width = 100;  // a line before, longer than any
  const std::uint64_t most = ~std::uint64_t{0};
  EXPECT_LE(update(&state, {most, most, most, most}, 1001).size(), progress_text_size);
}

}  // namespace
