// SPDX-License-Identifier: MIT
#include "console_wait.h"
#include "run.h"

#if defined(__MINGW32__)
// The MinGW runtime can expand wildcards in the arguments before main sees
// them, depending on how it was built. Every argument is a file name, taken
// as it is, so it must not: "*.ogg" stays "*.ogg".
extern "C" {
int _dowildcard = 0;
}
#endif

int main(int argc, char* argv[]) {
  const int status = run(argc, argv);
  wait_for_key_in_own_console();
  return status;
}
