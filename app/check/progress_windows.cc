// SPDX-License-Identifier: MIT
// On Windows the progress line shows when standard error is a console, and
// shares it with the report when standard output is a console too.
#include <windows.h>

#include "progress.h"

progress_terminal find_progress_terminal() {
  DWORD mode = 0;
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const bool shown = GetConsoleMode(error, &mode) != 0;
  return {shown, shown && GetConsoleMode(output, &mode) != 0};
}

// A console has no background jobs.
bool progress_in_foreground() { return true; }
