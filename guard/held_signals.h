// SPDX-License-Identifier: MIT
#pragma once

// A correction stores its four bytes in a few instructions, in one or two
// steps (swap_bytes.h). A signal that ends or stops the program between two
// of them would leave a checksum half new and half old, or a stopped walk
// holding a lease that others wait for. So, once the walk may correct, every
// catchable signal that ends or stops the program by default gets a handler
// that holds it back while a correction stores its bytes; it takes effect
// right after the stores, as it would have without the handler. Outside the
// stores the handler acts at once, as the default action does. A signal that
// the program was started ignoring, or that already has a handler of its own
// (a test's, a fuzzer's), is left as it is.
//
// SIGKILL cannot be held back; a correction therefore faults in the memory
// it writes before its first store (file_map.cc), so that nothing between
// two stores can wait.

// Puts the handlers in place; once for the program, before its first
// correction. `before_stop` (may be null) runs in the stop handler right
// before the program stops: it lets go of a lease.
void hold_signals_during_stores(void (*before_stop)());

// Around the stores of one correction. end_stores() acts on a signal that
// came meanwhile: the program stops (and goes on once continued) or ends.
void begin_stores();
void end_stores();

// True between begin_stores() and end_stores(); for signal handlers.
bool stores_under_way();
