// SPDX-License-Identifier: MIT
// On Linux the progress line shows when standard error is a terminal, and
// shares it with the report when standard output is the same terminal.
#include <sys/stat.h>
#include <unistd.h>

#include "progress.h"

progress_terminal find_progress_terminal() {
  struct stat error {};
  struct stat output {};
  const bool shown = isatty(STDERR_FILENO) != 0 && fstat(STDERR_FILENO, &error) == 0;
  return {shown,
          shown && isatty(STDOUT_FILENO) != 0 && fstat(STDOUT_FILENO, &output) == 0 && output.st_rdev == error.st_rdev};
}
