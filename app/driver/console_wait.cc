// SPDX-License-Identifier: MIT
#include "console_wait.h"

// Requires all four facts; a count of 0 or 2 refuses.
bool waits_for_key(const console_facts& facts) {
  return facts.output_is_console && facts.input_is_console && facts.has_window && facts.processes == 1;
}
