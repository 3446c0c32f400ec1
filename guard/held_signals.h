// SPDX-License-Identifier: MIT
#pragma once

// A correction compares the file with what the walk read, stores its four
// bytes in a few instructions, in one or two steps (swap_bytes.h), compares
// again, and may undo the stores. A signal that ends or stops the program in
// the middle of that would leave a checksum half new and half old, or the
// checksum of content another program has just replaced, or a stopped walk
// holding a lease that others wait for. So, once the walk may correct, every
// catchable signal that ends or stops the program by default gets a handler
// that holds it back while a correction is under way; it takes effect right
// after the correction, as it would have without the handler. Outside a
// correction the handler acts at once, as the default action does. Once
// the program has said what it writes out before an end (end_request.h),
// the first signal that ends it waits for that instead, also after a
// correction; a second one takes effect right after the correction under
// way, or at once.
//
// Held back are the signals that end the program (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGABRT, SIGSYS, SIGTRAP, SIGXCPU, the real-time ones, ...), those
// that stop it, and SIGSEGV, SIGFPE and SIGILL when another process sends
// them: a real fault of the program's own (and a SIGSYS from a seccomp
// filter) keeps its default action at once. A SIGBUS that another process
// sends changes nothing at all (fault_catch.h). A signal that the program was
// started ignoring, or that already has a handler of its own (a test's, a
// fuzzer's, a sanitizer's), is left as it is.
//
// SIGKILL cannot be held back; a correction therefore faults in the memory
// it writes before its first store (file_map_posix.cc), so that nothing
// between two stores can wait.

// Puts the handlers in place; once for the program, before its first
// correction (again to set `before_stop`). `before_stop` (may be null) runs in the stop handler right
// before the program stops: it lets go of a lease.
void hold_signals_during_stores(void (*before_stop)());

// Around one correction. They nest: the signals held come through at the
// outermost end_stores(), which acts on a signal that came meanwhile: the
// program stops (and goes on once continued) or ends.
void begin_stores();
void end_stores();

// True between begin_stores() and end_stores(); for signal handlers.
bool stores_under_way();
