// SPDX-License-Identifier: MIT
// On Linux the progress line shows when standard error is a terminal, and
// shares it with the report when standard output is the same terminal,
// while the run is in that terminal's foreground.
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

bool progress_in_foreground() {
  // A terminal that is not the run's controlling one has no foreground to
  // ask about: the line shows there.
  const pid_t group = tcgetpgrp(STDERR_FILENO);
  return group < 0 || group == getpgrp();
}
