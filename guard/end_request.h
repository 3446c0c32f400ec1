// SPDX-License-Identifier: MIT
#pragma once

// A signal that ends the program (Ctrl-C, SIGTERM, SIGHUP, ...; on Windows
// Ctrl-C, Ctrl-Break and the console closed) takes effect only once what the
// program holds of its report, and of brendlum-check's list, is written out:
// a line for every correction made and for every file finished, each line
// whole. The handler only notes the signal here; the program's own flow acts
// on it where its lines are whole, between a walk's blocks and between files:
// it writes out what it holds and then ends by that signal, as the shell
// expects (status 128 + its number).
//
// Writing out may wait, as any write of the report does: on a reader that
// has stopped reading, a terminal held by Ctrl-S. A second such signal then
// ends the program at once, with what did not go out lost.

// For a handler: notes `signal` as the end asked for. False when one was
// asked for already: the handler then ends the program at once.
bool ask_to_end(int signal);

// Whether an end has been asked for.
bool end_asked();

// Whether the program acts on an end asked for (before_end has been
// called); else its handlers end it at once, as they did before.
bool ends_wait();

// What is written out before the end; a program calls it once, before its
// first file. On Windows it also puts the console's handler in place.
void before_end(void (*write_out)());

// When an end has been asked for: writes out (before_end), then ends the
// program by the signal asked for. Only from the program's own flow.
void end_if_asked();

// Once all is written out, at the end of the run: an end asked for so far
// is acted on (end_if_asked), and from then on a signal ends the program at
// once, as before before_end (so Ctrl-C ends the wait for a key on
// Windows, and a closed console does not wait).
void end_at_once();
