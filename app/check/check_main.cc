// SPDX-License-Identifier: MIT
#include "check_run.h"
#include "console_wait.h"

#if defined(__MINGW32__)
// Every argument is a file name, taken as it is: no wildcard expansion by the
// MinGW runtime (see main.cc).
extern "C" {
int _dowildcard = 0;
}
#endif

// brendlum-check, and brendlum-repair built from the same main.
int main(int argc, char* argv[]) {
#if defined(BRENDLUM_REPAIR)
  const int status = repair_run(argc, argv);
#else
  const int status = check_run(argc, argv);
#endif
  wait_for_key_in_own_console();
  return status;
}
