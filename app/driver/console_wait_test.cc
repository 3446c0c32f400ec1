// SPDX-License-Identifier: MIT
// When a run waits for a key at its end: only in a console window of its own
// that shows the report and can give a key.

#include "console_wait.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct wait_case {
  std::string how_started;
  console_facts facts;
  bool waits;
};

TEST(console_wait, only_a_console_window_of_its_own_waits) {
  // output, input, window, processes
  const wait_case cases[] = {
      {"double-clicked in Explorer, or files dropped on it", {true, true, true, 1}, true},
      {"from cmd, PowerShell or a script (the shell shares the console)", {true, true, true, 2}, false},
      {"from cmd, by a program that cmd started", {true, true, true, 3}, false},
      {"own console, report to a pipe or a file", {false, true, true, 1}, false},
      {"own console, input from a file or pipe: nobody to press a key", {true, false, true, 1}, false},
      {"own console without a window (CREATE_NO_WINDOW): nobody sees it", {true, true, false, 1}, false},
      {"no console at all (a service, a GUI program's child with pipes)", {false, false, false, 0}, false},
      {"console handles but no console process list", {true, true, true, 0}, false},
  };
  for (const wait_case& c : cases) EXPECT_EQ(waits_for_key(c.facts), c.waits) << c.how_started;
}

}  // namespace
