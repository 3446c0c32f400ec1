// SPDX-License-Identifier: MIT
// On Linux a run never waits for a key: the terminal it reports to is not
// one that closes with it.
#include "console_wait.h"

void wait_for_key_in_own_console() {}
